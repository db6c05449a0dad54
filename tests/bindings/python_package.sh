#!/usr/bin/env bash
# The Python package as a user installs it, in two steps:
#
#   python_package.sh install PYTHON PACKAGE_DIR WORK_DIR
#     a virtual environment made anew in WORK_DIR (seeing Debian's pytest
#     and mypy) and the package installed by pip from its folder without a
#     package index;
#   python_package.sh mypy PACKAGE_DIR WORK_DIR
#     mypy over the package's sources, tests and build backend;
#   python_package.sh test PACKAGE_DIR WORK_DIR TEST_FILE LIBRARY AGENT_ROOT VERSION
#     the tests of one file of the package, run from outside the source
#     folder so that they import the installed copy, against LIBRARY and the
#     reference agent below AGENT_ROOT.
set -euo pipefail
# Nothing written into the source folder.
export PYTHONDONTWRITEBYTECODE=1
case $1 in
  install)
    python=$2 package=$3 work=$4
    rm -rf "$work"
    mkdir -p "$work"
    "$python" -m venv --system-site-packages "$work/venv"
    "$work/venv/bin/python" -m pip install --no-index --no-cache-dir --quiet "$package"
    ;;
  mypy)
    package=$2 work=$3
    cd "$package"
    "$work/venv/bin/python" -m mypy --cache-dir "$work/mypy-cache"
    ;;
  test)
    package=$2 work=$3 file=$4
    cd "$work"
    env HESTALCLIENT_LIBRARY="$5" HESTALCLIENT_TEST_AGENT_ROOT="$6" HESTALCLIENT_TEST_VERSION="$7" \
      "$work/venv/bin/python" -m pytest -p no:cacheprovider --rootdir "$package" -q -rs \
      "$package/tests/$file"
    ;;
  *)
    echo "usage: $0 install|mypy|test ..." >&2
    exit 2
    ;;
esac
