# Sourced by the bench scripts: spread <file> <column> prints "median min max"
# of one column of a file of runs (one run a line).
spread() { awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { printf "%s %s %s", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
