#include "scale_grid.h"
