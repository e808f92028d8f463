#include "natural_order.h"
