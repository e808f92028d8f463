# Sources of this area (paths relative to server/core/).
list(APPEND QUIZSRV_CORE_SOURCES
  editor/answer_rows.cpp
  editor/answer_rows.h
  editor/controls.h
  editor/edit_forms.cpp
  editor/edit_forms.h
  editor/editor_checks.cpp
  editor/editor_checks.h
  editor/editor_engine.cpp
  editor/editor_engine.h
  editor/editor_media.h
  editor/editor_texts.cpp
  editor/editor_texts.h
  editor/markup_insert.cpp
  editor/markup_insert.h
  editor/media_check.cpp
  editor/media_check.h
)
