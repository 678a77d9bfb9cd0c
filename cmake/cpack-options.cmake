# SPDX-License-Identifier: MIT
# Read by cpack for each generator. The Debian package carries the licence
# in its copyright file, where Debian looks for it, and no second copy: it
# takes the unnamed component and the "debian" one, not "licence".
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_TIMESERIES_DEB_PROJECTS})
endif()
