#include "tcp_station_client.h"
