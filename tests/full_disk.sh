#!/usr/bin/env bash
# The Windows build on a full disk, under Wine: each program writes its
# output through a link to /dev/full and must say why it failed. Wine makes
# no symbolic links for Windows code, so the links are laid out from here.
# Usage: full_disk.sh WINE-RUN DOVAK222 DOVAK_HELPER MIREL0
set -euo pipefail
wine_run=$1 solver=$2 generator=$3 scan=$4
box=$(mktemp -d "${TMPDIR:-/tmp}/kit-full.XXXXXX")
trap 'rm -rf "$box"' EXIT
failed=0

# check NAME PROGRAM INPUT-NAME INPUT OUTPUT-NAME ERROR
check() {
  local name=$1 prog=$2 in=$3 text=$4 out=$5 want=$6 dir status=0
  dir=$box/${name// /_}
  mkdir "$dir"
  [ -z "$in" ] || printf '%s' "$text" > "$dir/$in"
  ln -s /dev/full "$dir/$out"
  (cd "$dir" && "$wine_run" "$prog" > "$dir/.stdout" 2> "$dir/.stderr") || status=$?
  # A Windows program ends its lines with CR LF.
  if [ "$status" != 1 ] || [ "$(tr -d '\r' < "$dir/.stderr")" != "$want" ] || [ -s "$dir/.stdout" ]; then
    echo "FAIL $name: exit status $status, standard error:"
    cat "$dir/.stderr"
    echo "wanted exit status 1 and: $want"
    failed=1
  else
    echo "ok   $name"
  fi
}

check "solver" "$solver" dovak3.in $'3\n1 0 1 ' dovak.out "dovak222: cannot write dovak.out: No space left on device"
check "solver, a long row" "$solver" dovak3.in "200010
$(printf '1 %.0s' $(seq 200010))" dovak.out "dovak222: cannot write dovak.out: No space left on device"
check "generator" "$generator" "" "" dovak.in "dovak_helper: cannot write dovak.in: No space left on device"
check "scan" "$scan" mirel.in "5 3 7" mirel0.out "mirel0: cannot write mirel0.out: No space left on device"
exit $failed
