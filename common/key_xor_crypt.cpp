#include "key_xor_crypt.h"
