# SPDX-License-Identifier: MIT
# Sourced by the tests of installed and packaged programs (install.sh,
# windows-zip.sh), from the root of the tree: a scratch directory $work,
# removed at exit, the dialogue of complete-monthly.case, which they run
# the program through on its monthly sample, and the check of the manual
# page as HTML beside its style sheet.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case=tests/cases/complete-monthly.case

# section NAME: the lines of a section of the case file.
section() { awk -v want="=== $1" '/^=== / { on = $0 == want; next } on' "$case"; }

# styled DIR: DIR holds the manual page as HTML, whose one style sheet is
# the timeseries.css beside it, this source's.
styled() {
  local links
  links=$(grep -o '<link rel="stylesheet"[^>]*>\|<style' "$1/timeseries.html" | xargs)
  if [ "$links" != "<link rel=stylesheet href=timeseries.css type=text/css media=all/>" ] ||
    ! cmp -s man/timeseries.css "$1/timeseries.css"; then
    echo "$1/timeseries.html does not take its style from this source's timeseries.css beside" \
      "it: ${links:-no style sheet}" >&2
    exit 1
  fi
}
