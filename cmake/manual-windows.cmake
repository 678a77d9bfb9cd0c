# SPDX-License-Identifier: MIT
# cmake -DMANDOC=PROGRAM -DPAGE=FILE -DOUT=FILE -P manual-windows.cmake:
# writes the manual page as the zip carries it, HTML that takes its style
# sheet from timeseries.css beside it, from the one page source with its
# register "windows" set to 1, so that the page speaks of the zip's folders,
# Command Prompt and PowerShell, and what holds on Windows.
file(READ ${PAGE} page)
get_filename_component(dir ${OUT} DIRECTORY)
set(source ${dir}/timeseries-windows.1)
file(WRITE ${source} ".nr windows 1\n${page}")
execute_process(COMMAND ${MANDOC} -Thtml -Ostyle=timeseries.css ${source} OUTPUT_FILE ${OUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${MANDOC} -Thtml -Ostyle=timeseries.css ${source} failed: ${status}")
endif()
