# SPDX-License-Identifier: MIT
# The Windows zip: cpack -G ZIP in the build directory gives
# timeseries-<version>-win64.zip, one folder holding the program, a README
# for Windows, the licence, the manual page as HTML with its style sheet and
# the samples, each in a folder of its own with its Data.txt.
install(TARGETS timeseries RUNTIME DESTINATION .)
# The README and the licence as Explorer opens them and Notepad shows them:
# .txt files with CR LF line ends; the README says how to run the program
# on Windows and nothing of building it.
configure_file(packaging/README-windows.txt README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
        DESTINATION .)
install(DIRECTORY examples DESTINATION .)

# The manual page as a Windows user can open it: HTML in its Windows form,
# and its style sheet. The zip is not made without it: mandoc is needed to
# configure.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(FATAL_ERROR "mandoc not found: the Windows zip needs it for its manual page, "
                      "timeseries.html; install Debian's package mandoc (apt install mandoc), "
                      "or name the program with -DMANDOC=PATH")
endif()
add_custom_command(OUTPUT timeseries.html
  COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC} -DPAGE=${PROJECT_SOURCE_DIR}/man/timeseries.1
          -DOUT=${CMAKE_CURRENT_BINARY_DIR}/timeseries.html
          -P ${PROJECT_SOURCE_DIR}/cmake/manual-windows.cmake
  DEPENDS man/timeseries.1 cmake/manual-windows.cmake VERBATIM)
add_custom_target(manual ALL DEPENDS timeseries.html)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/timeseries.html man/timeseries.css DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME timeseries)
set(CPACK_PACKAGE_FILE_NAME timeseries-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
