# Question banks of other systems: import from Moodle XML, GIFT and Aiken,
# export to Moodle XML and IMS QTI (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  banks/bank_xml.cpp banks/bank_xml.h
)
