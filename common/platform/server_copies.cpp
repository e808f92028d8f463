#include "server_copies.h"
