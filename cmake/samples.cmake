# SPDX-License-Identifier: MIT
# cmake -DOUT=FILE -DEXAMPLES=DIR -P samples.cmake: writes the samples'
# Data.txt files into a script for the page, as window.samples.
set(text "// The shipped samples, made from examples/ when the page is built.\nwindow.samples = {\n")
foreach(name monthly quarterly yearly)
  file(READ ${EXAMPLES}/${name}/Data.txt data)
  string(REPLACE "\\" "\\\\" data "${data}")
  string(REPLACE "\n" "\\n" data "${data}")
  string(REPLACE "\"" "\\\"" data "${data}")
  string(APPEND text "  ${name}: \"${data}\",\n")
endforeach()
string(APPEND text "};\n")
file(WRITE ${OUT} "${text}")
