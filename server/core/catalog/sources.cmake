# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  catalog/catalog.cpp
  catalog/catalog.h
  catalog/catalog_rules.cpp
  catalog/catalog_rules.h
  catalog/catalog_selection.cpp
  catalog/catalog_selection.h
  catalog/question_list.cpp
  catalog/question_list.h
)
