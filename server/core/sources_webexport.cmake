# Web page export. The page's script, style sheet and icon live in
# resources/web and are compiled into the library.
set(_web_res_dir ${PROJECT_SOURCE_DIR}/resources/web)
set(_web_res_cpp ${CMAKE_CURRENT_BINARY_DIR}/web_resources.cpp)
add_custom_command(
  OUTPUT ${_web_res_cpp}
  COMMAND ${CMAKE_COMMAND} -DRES_DIR=${_web_res_dir} -DOUT=${_web_res_cpp}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/embed_web_resources.cmake
  DEPENDS ${_web_res_dir}/quizora.js ${_web_res_dir}/quizora.css ${_web_res_dir}/okicon.gif
          ${CMAKE_CURRENT_SOURCE_DIR}/embed_web_resources.cmake
  COMMENT "Embedding the web page's script, style sheet and icon"
  VERBATIM)
set(WEBEXPORT_SOURCES
  web_export.cpp web_export.h
  ${_web_res_cpp}
)
