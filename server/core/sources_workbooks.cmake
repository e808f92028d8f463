# Sources of this area (paths relative to server/core/).
set(WORKBOOKS_SOURCES
  biff_bytes.h
  rpn_formula.cpp rpn_formula.h
  workbooks.cpp workbooks.h
  xls_file.cpp xls_file.h
)
