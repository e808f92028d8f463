#include "server_exchange.h"
