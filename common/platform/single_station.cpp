#include "single_station.h"
