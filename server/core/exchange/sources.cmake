# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  exchange/record_gate.cpp
  exchange/record_gate.h
  exchange/server_exchange.cpp
  exchange/server_exchange.h
  exchange/tcp_commands.cpp
  exchange/tcp_commands.h
  exchange/tcp_listener.cpp
  exchange/tcp_listener.h
  exchange/tcp_port.cpp
  exchange/tcp_port.h
)
