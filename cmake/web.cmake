# SPDX-License-Identifier: MIT
# The web page: the program built again with the page's console
# (src/console-web.cpp), whose read waits for the next line typed while the
# run stays alive (Asyncify), as a module that web/app.js instantiates; the
# wasm is inside the script, since a page opened from disk may not fetch a
# file beside it. The target "web" lays out build/web/: the page, its script
# and style sheet, the module and the three samples.
add_library(analysis-page STATIC ${sources} src/console-web.cpp)
add_executable(timeseries-page src/project.cpp)
target_link_libraries(timeseries-page PRIVATE analysis-page)
# Optimised for size: the page downloads it. No float result depends on it,
# with contraction off.
target_compile_options(analysis-page PRIVATE -Oz)
target_compile_options(timeseries-page PRIVATE -Oz)
target_link_options(timeseries-page PRIVATE -Oz
  -sASYNCIFY=1 -sMODULARIZE=1 -sEXPORT_NAME=createTimeseries -sENVIRONMENT=web
  -sSINGLE_FILE=1 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sEXPORTED_FUNCTIONS=_main
  -sEXPORTED_RUNTIME_METHODS=ccall,FS)

# The samples, embedded in a script so that the page needs no fetch.
set(samples_js ${CMAKE_CURRENT_BINARY_DIR}/web/samples.js)
add_custom_command(OUTPUT ${samples_js}
  COMMAND ${CMAKE_COMMAND} -DOUT=${samples_js} -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
          -P ${PROJECT_SOURCE_DIR}/cmake/samples.cmake
  DEPENDS cmake/samples.cmake examples/monthly/Data.txt examples/quarterly/Data.txt
          examples/yearly/Data.txt VERBATIM)
set(page_files index.html app.js style.css)
set(page_outputs ${samples_js})
foreach(file ${page_files})
  add_custom_command(OUTPUT web/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} web/${file}
    DEPENDS web/${file} VERBATIM)
  list(APPEND page_outputs ${CMAKE_CURRENT_BINARY_DIR}/web/${file})
endforeach()
add_custom_command(OUTPUT web/timeseries-page.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:timeseries-page> web/timeseries-page.js
  DEPENDS timeseries-page VERBATIM)
add_custom_target(web ALL DEPENDS ${page_outputs} web/timeseries-page.js)
