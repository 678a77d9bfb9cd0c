# SPDX-License-Identifier: MIT
# The web page: the program built again with the page's console
# (src/console-web.cpp), whose read waits for the next line typed while the
# run stays alive (Asyncify), as a module that web/run.js instantiates. The
# link's WebAssembly is written into a script of its own
# (cmake/wasm-script.cmake), since a page opened from disk may not fetch a
# file beside it. The target "web" lays out build/web/: the page, its
# scripts and style sheet, the module, the three samples and the charting
# library.
add_library(analysis-page STATIC ${sources} src/console-web.cpp)
add_executable(timeseries-page src/project.cpp)
target_link_libraries(timeseries-page PRIVATE analysis-page)
# Optimised for size: the page downloads it. No float result depends on it,
# with contraction off.
target_compile_options(analysis-page PRIVATE -Oz)
target_compile_options(timeseries-page PRIVATE -Oz)
target_link_options(timeseries-page PRIVATE -Oz
  -sASYNCIFY=1 -sMODULARIZE=1 -sEXPORT_NAME=createTimeseries -sENVIRONMENT=web
  -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sEXPORTED_FUNCTIONS=_main,_trendfacts,_trendtimes
  -sEXPORTED_RUNTIME_METHODS=ccall -sFILESYSTEM=0 -sMALLOC=emmalloc -sASYNCIFY_IGNORE_INDIRECT=1)

# The samples, embedded in a script so that the page needs no fetch.
set(samples_js ${CMAKE_CURRENT_BINARY_DIR}/web/samples.js)
add_custom_command(OUTPUT ${samples_js}
  COMMAND ${CMAKE_COMMAND} -DOUT=${samples_js} -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
          -P ${PROJECT_SOURCE_DIR}/cmake/samples.cmake
  DEPENDS cmake/samples.cmake examples/monthly/Data.txt examples/quarterly/Data.txt
          examples/yearly/Data.txt VERBATIM)
set(page_files index.html run.js input.js view.js app.js hooks.js transcript.js figure.js charts.js style.css locale.js)
set(page_outputs ${samples_js})
foreach(file ${page_files})
  add_custom_command(OUTPUT web/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} web/${file}
    DEPENDS web/${file} VERBATIM)
  list(APPEND page_outputs ${CMAKE_CURRENT_BINARY_DIR}/web/${file})
endforeach()
# The charting library, from npm as web/package-lock.json pins it (npm ci in
# web/, run here when it has not been), with its licence beside it.
set(uplot ${PROJECT_SOURCE_DIR}/web/node_modules/uplot)
if(NOT EXISTS ${uplot}/package.json)
  message(STATUS "Installing the page's charting library: npm ci in web/")
  execute_process(COMMAND npm ci --no-audit --no-fund WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web
                  RESULT_VARIABLE npm_status OUTPUT_QUIET)
  if(NOT npm_status EQUAL 0 OR NOT EXISTS ${uplot}/package.json)
    message(FATAL_ERROR "web/node_modules/uplot is missing and npm ci in web/ failed")
  endif()
endif()
foreach(pair uPlot.iife.min.js:dist/uPlot.iife.min.js uPlot.min.css:dist/uPlot.min.css
             uPlot-LICENSE.txt:LICENSE)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 from)
  add_custom_command(OUTPUT web/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${uplot}/${from} web/${name}
    DEPENDS ${uplot}/${from} web/package-lock.json VERBATIM)
  list(APPEND page_outputs ${CMAKE_CURRENT_BINARY_DIR}/web/${name})
endforeach()
add_custom_command(OUTPUT web/timeseries-page.js web/timeseries-wasm.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:timeseries-page> web/timeseries-page.js
  COMMAND ${CMAKE_COMMAND} -DIN=$<TARGET_FILE_DIR:timeseries-page>/timeseries-page.wasm
          -DOUT=web/timeseries-wasm.js -P ${PROJECT_SOURCE_DIR}/cmake/wasm-script.cmake
  DEPENDS timeseries-page cmake/wasm-script.cmake VERBATIM)
add_custom_target(web ALL DEPENDS ${page_outputs} web/timeseries-page.js web/timeseries-wasm.js)
