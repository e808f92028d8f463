#include "tcp_listener.h"
