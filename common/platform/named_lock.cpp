#include "named_lock.h"
