#!/usr/bin/env bash
# Runs the Windows test programs under Wine, in a prefix of the build tree.
#
#   wine_runner.sh start        create the prefix if needed, start a persistent wineserver
#   wine_runner.sh stop         stop that wineserver
#   wine_runner.sh run EXE ...  run EXE with its arguments; its exit code is ours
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
  *)
    echo "usage: $0 start|stop|run EXE [ARGS...]" >&2
    exit 2
    ;;
esac
