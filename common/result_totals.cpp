#include "result_totals.h"
