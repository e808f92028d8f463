#include "tcp_port.h"
