#include "station_exchange.h"
