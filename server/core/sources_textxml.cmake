# Sources of this area (paths relative to server/core/).
set(TEXTXML_SOURCES
  text_export.cpp text_export.h
  text_import.cpp text_import.h
)
