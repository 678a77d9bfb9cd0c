# SPDX-License-Identifier: MIT
# Sourced by the tests of installed and packaged programs (install.sh,
# windows-zip.sh), from the root of the tree: a scratch directory $work,
# removed at exit, and the dialogue of complete-monthly.case, which they run
# the program through on its monthly sample.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case=tests/cases/complete-monthly.case

# section NAME: the lines of a section of the case file.
section() { awk -v want="=== $1" '/^=== / { on = $0 == want; next } on' "$case"; }
