#!/usr/bin/env bash
# Runs the Windows test programs under Wine, each in a prefix of the build
# tree with a persistent wineserver of its own.
#
#   wine_runner.sh prepare      make the template prefix once, and start an
#                               empty loader retry log
#   wine_runner.sh start        make WINEPREFIX a fresh copy of the template,
#                               start its wineserver and its services
#   wine_runner.sh stop         stop that wineserver and everything it serves
#   wine_runner.sh run EXE ...  run EXE with its arguments; its exit code is ours
#   wine_runner.sh run-each EXE run each GoogleTest case of EXE in a process of
#                               its own, for suites whose cases share
#                               process-wide state; fails if any case fails
#
# Expects WINEPREFIX and RZ_WINE_TEMPLATE (the template's folder); WINE and
# WINESERVER name the binaries; RZ_WINE_RETRIES names the retry log, which
# gets a line for each case run again after Wine's loader failed.
set -euo pipefail

: "${WINEPREFIX:?WINEPREFIX must name the prefix folder}"
: "${RZ_WINE_TEMPLATE:?RZ_WINE_TEMPLATE must name the template prefix folder}"
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
RZ_WINE_RETRIES=${RZ_WINE_RETRIES:-/dev/null}
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

readonly ready_marker="$RZ_WINE_TEMPLATE/.rz-prefix-ready"

# The Wine services outlive the program that starts them, and keep its output
# handles open; started here, they hold the log instead of a test's output.
boot() {
  local log="$WINEPREFIX/rz-wine.log"
  "$WINE" wineboot "$@" </dev/null >>"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

# Pipe names, like every other named object, belong to one wineserver: the
# suites that serve the same names run side by side in prefixes of their own.
# wineboot --init takes seconds, so it runs once, for a template that no
# server runs on afterwards; a prefix is a copy of it.
prepare() {
  : >"$RZ_WINE_RETRIES"
  [[ ! -e $ready_marker ]] || return 0
  WINEPREFIX=$RZ_WINE_TEMPLATE
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  boot --init
  # A crash ends the process at once, without a debugger dumping its state.
  "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f </dev/null >>"$WINEPREFIX/rz-wine.log" 2>&1
  # The server writes the registry out as it stops.
  "$WINESERVER" -k
  touch "$ready_marker"
}

start() {
  # A server left over from an interrupted run would serve the new copy.
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  cp -a --reflink=auto "$RZ_WINE_TEMPLATE" "$WINEPREFIX"
  rm -f "$WINEPREFIX/${ready_marker##*/}" "$WINEPREFIX/rz-wine.log"
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  boot
}

stop() {
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w
}

# Wine's own loader sometimes fails an assertion in ld.so as a process
# exits, after the program has ended; such a case runs once more, and the
# retry log counts it.
readonly loader_fault="Inconsistency detected by ld.so: dl-fini.c"

run_case() {
  local exe=$1 name=$2 output status attempt
  for attempt in 1 2; do
    status=0
    output=$("$WINE" "$exe" --gtest_filter="$name" --gtest_brief=1 2>&1) || status=$?
    printf '%s\n' "$output"
    ((status != 0)) || return 0
    # A case that ends without a word (Wine itself failing) still says how.
    [[ -n $output ]] || echo "($name ended with status $status and no output)"
    [[ $output == *"$loader_fault"* ]] || return "$status"
    ((attempt == 2)) || {
      echo "(Wine's loader failed as the process ended: running $name again)"
      printf '%s %s\n' "${exe##*/}" "$name" >>"$RZ_WINE_RETRIES"
    }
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
  prepare | start | stop)
    "$1"
    ;;
  run)
    shift
    exec "$WINE" "$@"
    ;;
  run-each)
    run_each "$2"
    ;;
  *)
    echo "usage: $0 prepare|start|stop|run EXE [ARGS...]|run-each EXE" >&2
    exit 2
    ;;
esac
