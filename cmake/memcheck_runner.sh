#!/usr/bin/env bash
# Runs a GoogleTest program under valgrind's memcheck; the program's exit
# code, or 99 when memcheck found an error or a lost block.
#
#   memcheck_runner.sh VALGRIND EXE [ARGS...]
#
# Listing the cases runs the program directly: it allocates next to nothing
# and is run at every build. memcheck's report goes to a file of its own and
# is copied to standard error afterwards, so that it never mixes into the
# output a case captures of itself.
set -euo pipefail

valgrind=$1
shift
for argument in "$@"; do
  [[ $argument != --gtest_list_tests ]] || exec "$@"
done

report=$(mktemp "${TMPDIR:-/tmp}/memcheck.XXXXXX")
trap 'rm -f "$report"' EXIT
status=0
# --fair-sched: memcheck runs one thread at a time; without fair scheduling a
# thread that waits in a loop for another can hold the lock for long spells.
"$valgrind" --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --fair-sched=yes --num-callers=40 --child-silent-after-fork=yes \
  --log-file="$report" "$@" || status=$?
cat "$report" >&2
exit "$status"
