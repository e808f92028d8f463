# Text, XML and web page export, text import and batch export (paths
# relative to server/core/). The web page's script, style sheet and icon
# live in resources/web and are compiled into the library.
set(_web_res_dir ${PROJECT_SOURCE_DIR}/resources/web)
set(_web_res_cpp ${CMAKE_CURRENT_BINARY_DIR}/web_resources.cpp)
add_custom_command(
  OUTPUT ${_web_res_cpp}
  COMMAND ${CMAKE_COMMAND} -DRES_DIR=${_web_res_dir} -DOUT=${_web_res_cpp}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/transfer/embed_web_resources.cmake
  DEPENDS ${_web_res_dir}/quizora.js ${_web_res_dir}/quizora.css ${_web_res_dir}/okicon.gif
          ${CMAKE_CURRENT_SOURCE_DIR}/transfer/embed_web_resources.cmake
  COMMENT "Embedding the web page's script, style sheet and icon"
  VERBATIM)
list(APPEND QUIZSRV_CORE_SOURCES
  transfer/batch_export.cpp transfer/batch_export.h
  transfer/text_export.cpp transfer/text_export.h
  transfer/text_import.cpp transfer/text_import.h
  transfer/web_export.cpp transfer/web_export.h
  ${_web_res_cpp}
)
