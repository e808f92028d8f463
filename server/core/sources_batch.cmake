set(BATCH_SOURCES batch_export.cpp batch_export.h)
