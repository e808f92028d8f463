# Question banks of other systems: import from Moodle XML, GIFT, Aiken and
# IMS QTI, export to Moodle XML and IMS QTI (paths relative to server/core/).
# Each format has its own folder; what they share stays here.
list(APPEND QUIZSRV_CORE_SOURCES
  banks/aiken/aiken_import.cpp banks/aiken/aiken_import.h
  banks/bank_import.cpp banks/bank_import.h
  banks/bank_mapping.cpp banks/bank_mapping.h
  banks/bank_picture.cpp banks/bank_picture.h
  banks/bank_text.cpp banks/bank_text.h
  banks/bank_xml.cpp banks/bank_xml.h
  banks/gift/gift_import.cpp banks/gift/gift_import.h
  banks/moodle/moodle_xml_import.cpp banks/moodle/moodle_xml_import.h
  banks/png_to_bmp.cpp banks/png_to_bmp.h
  banks/bank_export.cpp banks/bank_export.h
  banks/bank_html.cpp banks/bank_html.h
  banks/moodle/moodle_xml_export.cpp banks/moodle/moodle_xml_export.h
  banks/qti/qti_export.cpp banks/qti/qti_export.h
  banks/qti/qti_import.cpp banks/qti/qti_import.h
  banks/zip_package.cpp banks/zip_package.h
)
