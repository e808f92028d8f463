# Sources of this area (paths relative to client/core/).
list(APPEND QUIZCLN_CORE_SOURCES
  exchange/extra_time_poller.cpp
  exchange/extra_time_poller.h
  exchange/station_exchange.cpp
  exchange/station_exchange.h
  exchange/tcp_station_client.cpp
  exchange/tcp_station_client.h
)
