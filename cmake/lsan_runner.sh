#!/usr/bin/env bash
# Runs a GoogleTest program of the AddressSanitizer tree; the program's exit
# code is ours.
#
#   lsan_runner.sh RETRY_LOG EXE [ARGS...]
#
# As a process ends, LeakSanitizer's tracer stops every thread to look for
# leaks, and now and then it crashes itself ("Tracer caught signal 11") when
# a thread of that process is ending at the same moment: a fault of the
# tool, found in no program's memory. Such a case runs once more, and a
# line in RETRY_LOG counts it, so that a rising count shows. Listing the
# cases runs the program directly.
set -uo pipefail

retries=$1
shift

for argument in "$@"; do
  [[ $argument != --gtest_list_tests ]] || exec "$@"
done

readonly tracer_fault="LeakSanitizer has encountered a fatal error"
for attempt in 1 2; do
  output=$("$@" 2>&1)
  status=$?
  printf '%s\n' "$output"
  ((status != 0)) || exit 0
  [[ $output == *"Tracer caught signal"* && $output == *"$tracer_fault"* ]] || exit "$status"
  if ((attempt == 1)); then
    echo "(LeakSanitizer's tracer failed as a process ended: running the case again)"
    printf '%s\n' "${1##*/} ${*:2}" >>"$retries"
  fi
done
exit "$status"
