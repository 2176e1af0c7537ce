# Sourced by the kit's scripts: runs their steps and, when one fails, says
# which, with the failing command's own output.

# The script's name as the kit has it: fuzz/run, scripts/demo.
script=$(basename "$(dirname "$0")")/$(basename "$0")

# step WHAT COMMAND...: runs COMMAND in full view.
step() {
  local what=$1 status=0
  shift
  "$@" || status=$?
  if [ "$status" != 0 ]; then
    echo "$script: $what failed (exit status $status): $*" >&2
    exit "$status"
  fi
}

# quiet_step WHAT COMMAND...: runs COMMAND with its output held back, and
# shows that output only if it fails (a compiler's errors, say).
quiet_step() {
  local what=$1 status=0 log
  shift
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    cat "$log" >&2
    rm -f "$log"
    echo "$script: $what failed (exit status $status): $*" >&2
    exit "$status"
  fi
  rm -f "$log"
}

# logged_step LOG WHAT COMMAND...: runs COMMAND with its output added to the
# file LOG, on one line that says WHAT, then how long it took and how it
# ended; when it fails, the end of LOG follows. Returns COMMAND's status.
logged_step() {
  local log=$1 what=$2 status=0 start=$SECONDS
  shift 2
  printf '%-58s' "$what"
  "$@" >>"$log" 2>&1 </dev/null || status=$?
  if [ "$status" = 0 ]; then
    printf ' %5s  ok\n' "$((SECONDS - start)) s"
  else
    printf ' %5s  FAILED (exit status %s)\n' "$((SECONDS - start)) s" "$status"
    tail -n 40 "$log" | sed 's/^/    | /'
    echo "    (all of it in $log)"
  fi
  return "$status"
}
