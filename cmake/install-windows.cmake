# SPDX-License-Identifier: MIT
# The Windows zip: cpack -G ZIP in the build directory gives
# timeseries-<version>-win64.zip, one folder holding the program, the README,
# the licence, the manual page as HTML and the samples, each in a folder of
# its own with its Data.txt.
install(TARGETS timeseries RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)
install(DIRECTORY examples DESTINATION .)

# The manual page as a Windows user can open it: HTML, its style sheet
# inside.
find_program(MANDOC mandoc)
if(MANDOC)
  add_custom_command(OUTPUT timeseries.html
    COMMAND ${MANDOC} -Thtml ${PROJECT_SOURCE_DIR}/man/timeseries.1 > timeseries.html
    DEPENDS man/timeseries.1 VERBATIM)
  add_custom_target(manual ALL DEPENDS timeseries.html)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/timeseries.html DESTINATION .)
else()
  message(WARNING "mandoc not found: the zip will lack the manual page")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME timeseries)
set(CPACK_PACKAGE_FILE_NAME timeseries-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
