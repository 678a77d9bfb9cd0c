# SPDX-License-Identifier: MIT
# Run at install time (cmake/install-unix.cmake), with PAGE, WORK, MANDIR,
# DOCDIR, STYLE and MANDOC (empty where there is none) set: installs the
# manual page, compressed, naming the samples where this install puts them,
# under the prefix given when installing (cmake --install --prefix, /usr in
# the Debian package), not where the source names them, the package's
# place; and in the documents' directory the same page as HTML, with its
# style sheet, STYLE. Compressed without a name or a time in the gzip
# header, so that the bytes do not depend on the build.
set(docdir ${DOCDIR})
if(NOT IS_ABSOLUTE "${docdir}")
  set(docdir "${CMAKE_INSTALL_PREFIX}/${docdir}")
endif()
# A path in roff: a backslash is \e, a hyphen \-, so that it reads as typed.
string(REPLACE "\\" "\\e" examples "${docdir}/examples/")
string(REPLACE "-" "\\-" examples "${examples}")
file(READ "${PAGE}" page)
string(REPLACE "/usr/share/doc/timeseries/examples/" "${examples}" page "${page}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/timeseries.1" "${page}")
if(MANDOC)
  execute_process(COMMAND "${MANDOC}" -Thtml -Ostyle=timeseries.css "${WORK}/timeseries.1"
                  OUTPUT_FILE "${WORK}/timeseries.html" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${MANDOC} -Thtml ${WORK}/timeseries.1 failed: ${status}")
  endif()
endif()
execute_process(COMMAND gzip -9n -f "${WORK}/timeseries.1" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${WORK}/timeseries.1 failed: ${status}")
endif()
set(mandir ${MANDIR})
if(NOT IS_ABSOLUTE "${mandir}")
  set(mandir "${CMAKE_INSTALL_PREFIX}/${mandir}")
endif()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${WORK}/timeseries.1.gz")
if(MANDOC)
  file(INSTALL DESTINATION "${docdir}" TYPE FILE FILES "${WORK}/timeseries.html" "${STYLE}")
endif()
