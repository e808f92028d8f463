#include "tcp_commands.h"
