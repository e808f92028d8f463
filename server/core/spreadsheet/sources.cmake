# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  spreadsheet/biff_bytes.h
  spreadsheet/rpn_formula.cpp
  spreadsheet/rpn_formula.h
  spreadsheet/workbooks.cpp
  spreadsheet/workbooks.h
  spreadsheet/xls_file.cpp
  spreadsheet/xls_file.h
)
