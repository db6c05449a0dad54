#!/usr/bin/env bash
# Runs the Windows test programs under Wine, in a prefix of the build tree.
#
#   wine_runner.sh start        create the prefix if needed, start a persistent wineserver
#   wine_runner.sh stop         stop that wineserver
#   wine_runner.sh run EXE ...  run EXE with its arguments; its exit code is ours
#   wine_runner.sh run-each EXE run each GoogleTest case of EXE in a process of
#                               its own, for suites whose cases share
#                               process-wide state; fails if any case fails
#
# Expects WINEPREFIX; WINE and WINESERVER name the binaries.
set -euo pipefail

: "${WINEPREFIX:?WINEPREFIX must name the prefix folder}"
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

readonly ready_marker="$WINEPREFIX/.rz-prefix-ready"
readonly log="$WINEPREFIX/rz-wine.log"

# The Wine services outlive the program that starts them, and keep its output
# handles open; started here, they hold the log instead of a test's output.
boot() {
  "$WINE" wineboot "$@" </dev/null >>"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

start() {
  mkdir -p "$WINEPREFIX"
  # Fails only when a server for this prefix already runs, which serves as well.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  if [[ -e $ready_marker ]]; then
    boot
    return
  fi
  boot --init
  # A crash ends the process at once, without a debugger dumping its state.
  "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f </dev/null >>"$log" 2>&1
  touch "$ready_marker"
}

# Wine's own loader sometimes fails an assertion in ld.so as a process
# exits, after the program has ended; such a case runs once more.
readonly loader_fault="Inconsistency detected by ld.so: dl-fini.c"

run_case() {
  local exe=$1 name=$2 output status attempt
  for attempt in 1 2; do
    status=0
    output=$("$WINE" "$exe" --gtest_filter="$name" --gtest_brief=1 2>&1) || status=$?
    printf '%s\n' "$output"
    ((status != 0)) || return 0
    [[ $output == *"$loader_fault"* ]] || return "$status"
    echo "(Wine's loader failed as the process ended: running $name again)"
  done
  return "$status"
}

# One process per case, as the native build's CTest runs them.
run_each() {
  local exe=$1 suite="" line failed=0 count=0
  local -a cases=()
  while IFS= read -r line; do
    line=${line%$'\r'}
    if [[ $line == "  "* ]]; then
      line=${line#  }
      cases+=("$suite${line%%  #*}")
    elif [[ -n $line && $line != " "* ]]; then
      suite=${line%%  #*}
    fi
  done < <("$WINE" "$exe" --gtest_list_tests)
  for name in "${cases[@]}"; do
    count=$((count + 1))
    run_case "$exe" "$name" || {
      echo "FAILED: $name" >&2
      failed=$((failed + 1))
    }
  done
  echo "$count cases, $failed failed"
  ((count > 0 && failed == 0))
}

case "${1:-}" in
  start)
    start
    ;;
  stop)
    "$WINESERVER" -k || true
    ;;
  run)
    shift
    exec "$WINE" "$@"
    ;;
  run-each)
    run_each "$2"
    ;;
  *)
    echo "usage: $0 start|stop|run EXE [ARGS...]|run-each EXE" >&2
    exit 2
    ;;
esac
