#include "block_sock.h"
