#!/bin/sh
# Makes the six password dictionaries from Debian's word lists:
#   literate.dct  wamerican     /usr/share/dict/american-english
#   names.dct     miscfiles     /usr/share/dict/propernames
#   places.dct    miscfiles     /usr/share/misc/countries, cities.dat (one-word names)
#   misc.dct      john-data     /usr/share/john/password.lst
#   computer.dct  computer.txt  (our own list of computing words)
#   personal.dct  the user's own words: only its header, long enough for the
#                 distribution's compressor, which garbles files under 16 bytes
# Each file: a first line naming its source as one '#' word, then one lower-case
# ASCII word per line, no blanks, no duplicates, CR LF line ends.
# Needs: apt-get install wamerican miscfiles john-data
# Usage: generate.sh [output directory]   (default: this script's directory)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
export LC_ALL=C

# words on stdin -> the dictionary $1 with header $2
emit() {
    { printf '#%s\n' "$2"; tr 'A-Z' 'a-z' | grep -E '^[a-z0-9]+$' | sort -u; } | sed 's/$/\r/' > "$out/$1"
}

# Words without possessives or other punctuation.
grep -v "'" /usr/share/dict/american-english | emit literate.dct wamerican
zcat -f /usr/share/dict/propernames* | emit names.dct miscfiles
{
    zcat -f /usr/share/misc/countries* | grep -v '^#' | cut -d: -f4,5 | tr ':' '\n'
    zcat -f /usr/share/misc/cities.dat* | sed -n 's/^Name *: *//p'
} | grep -v ' ' | emit places.dct miscfiles
grep -v '^#!comment' /usr/share/john/password.lst | emit misc.dct john-data
emit computer.dct vellora < "$here/computer.txt"
emit personal.dct vellora-personal < /dev/null
