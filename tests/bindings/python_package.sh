#!/usr/bin/env bash
# The Python package as a user installs it: a virtual environment made anew
# (seeing Debian's pytest and mypy), the package installed by pip from its
# folder without a package index, mypy over its sources and tests, then its
# tests run from outside the source folder, so that they import the
# installed copy, against LIBRARY and the reference agent below AGENT_ROOT.
#
#   python_package.sh PYTHON PACKAGE_DIR WORK_DIR LIBRARY AGENT_ROOT VERSION
set -euo pipefail
python=$1 package=$2 work=$3 library=$4 agent_root=$5 version=$6

rm -rf "$work"
mkdir -p "$work"
"$python" -m venv --system-site-packages "$work/venv"
venv_python=$work/venv/bin/python
"$venv_python" -m pip install --no-index --no-cache-dir --quiet "$package"
(cd "$package" && "$venv_python" -m mypy --cache-dir "$work/mypy-cache")
cd "$work"
env HESTALCLIENT_LIBRARY="$library" HESTALCLIENT_TEST_AGENT_ROOT="$agent_root" \
  HESTALCLIENT_TEST_VERSION="$version" \
  "$venv_python" -m pytest -p no:cacheprovider --rootdir "$package" -q -rs "$package/tests"
