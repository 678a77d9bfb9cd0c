# SPDX-License-Identifier: MIT
# The Unix layout (GNUInstallDirs) and the Debian package: cpack -G DEB in
# the build directory gives timeseries_<version>_<arch>.deb.
include(GNUInstallDirs)
# Where the program, run at a terminal without a Data.txt, finds the samples
# it names (console-posix.cpp): relative to its own directory, so that an
# install under any prefix finds its own, and for the program as built here,
# the source tree's.
file(RELATIVE_PATH installed ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR}/examples)
file(RELATIVE_PATH built ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/examples)
set_property(SOURCE src/console-posix.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             TIMESERIES_INSTALLED_SAMPLES="${installed}" TIMESERIES_BUILT_SAMPLES="${built}")
install(TARGETS timeseries RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, and the package) also drops
# the sections Debian strips: the compiler's .comment and .note.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/timeseries\")
endif()")

# The changelog goes compressed, without a name or a time in the gzip
# header, so that the bytes do not depend on the build; the manual page
# too, made when installing, since it names the samples' place under the
# prefix (cmake/install-manual.cmake).
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
  DEPENDS packaging/changelog VERBATIM)
add_custom_target(compressed ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
# Beside it, the page as HTML with its style sheet, made by mandoc, without
# which the program builds, installs and packages all the same.
find_program(MANDOC mandoc)
if(NOT MANDOC)
  message(STATUS "mandoc not found: the manual page as HTML is not installed (Debian's package "
                 "mandoc makes it)")
endif()
install(CODE "set(PAGE \"${PROJECT_SOURCE_DIR}/man/timeseries.1\")
  set(WORK \"${CMAKE_CURRENT_BINARY_DIR}/manual\")
  set(MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(MANDOC \"${MANDOC}\")
  set(STYLE \"${PROJECT_SOURCE_DIR}/man/timeseries.css\")")
install(SCRIPT cmake/install-manual.cmake)
install(FILES README.md ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence, once: as LICENSE, and in the Debian package as its copyright
# file, which holds the same text (cmake/cpack-options.cmake picks one).
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian
        EXCLUDE_FROM_ALL)
# In the package, the HTML manual is registered with doc-base, where it is
# made.
if(MANDOC)
  install(FILES packaging/doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base
          RENAME timeseries COMPONENT debian EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB in the build directory: timeseries_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME timeseries)
set(CPACK_PACKAGE_CONTACT "timeseries developers <timeseries@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "classical analysis of a time series into trend, seasonal variation and residual")
set(CPACK_PACKAGE_DESCRIPTION
    "timeseries is an interactive console program for a series of up to 100
observations at equal intervals (yearly, quarterly, monthly or any other
number of periods per year), read from Data.txt in the working directory.
It fits a line, a parabola and an exponential curve by least squares on
coded time and reports the one with the smallest sum of absolute
deviations, with a forecast on request; computes centred moving averages
and seasonal indices; and lists the residual of every observation. All
arithmetic is in 32-bit floats under fixed rounding rules, so transcripts
are reproducible to the character.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
set(CPACK_TIMESERIES_DEB_PROJECTS ${CMAKE_BINARY_DIR} timeseries Unspecified /
                                  ${CMAKE_BINARY_DIR} timeseries debian /)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
