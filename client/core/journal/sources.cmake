# Sources of this area (paths relative to client/core/).
list(APPEND QUIZCLN_CORE_SOURCES
  journal/journal.cpp
  journal/journal.h
  journal/run_check.cpp
  journal/run_check.h
  journal/run_journal.cpp
  journal/run_journal.h
)
