# shellcheck shell=bash
# Shared by scripts/build, scripts/test and scripts/package: the build trees,
# their packages, and how each is configured, built and tested. Sourced, not
# run.

RZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
RZ_JOBS=$(nproc)
readonly RZ_ROOT RZ_JOBS
readonly RZ_ALL_TREES=(native asan tsan windows fuzz memcheck)
# ThreadSanitizer runs the suites whose code shares state between threads:
# the object core, threads, the protocol, the agent and the client layer.
readonly RZ_TSAN_SUITES=(base_tests thread_tests ncomm_tests agent_tests library_tests exports_tests
  unload_tests faults_tests)
# valgrind's memcheck runs the suites that reach an agent end to end.
readonly RZ_MEMCHECK_SUITES=(ncomm_tests library_tests exports_tests unload_tests faults_tests)

rz_tree_dir() { echo "$RZ_ROOT/build/$1"; }

# One argument a line.
rz_tree_cmake_args() {
  case $1 in
    native) printf '%s\n' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRZ_BUILD_BENCHMARKS=ON ;;
    asan) printf '%s\n' -DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=address,undefined ;;
    tsan) printf '%s\n' -DCMAKE_BUILD_TYPE=Debug -DRZ_SANITIZE=thread ;;
    windows)
      printf '%s\n' -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_TOOLCHAIN_FILE=$RZ_ROOT/cmake/mingw-w64-x86_64.cmake"
      ;;
    fuzz)
      printf '%s\n' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DRZ_FUZZ=ON -DRZ_BUILD_TESTS=OFF
      ;;
    memcheck) printf '%s\n' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRZ_MEMCHECK=ON ;;
    # The trees of scripts/package: the product alone, for /usr on Linux.
    linux-package)
      printf '%s\n' -DCMAKE_BUILD_TYPE=Release -DRZ_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
      ;;
    windows-package)
      printf '%s\n' -DCMAKE_BUILD_TYPE=Release -DRZ_BUILD_TESTS=OFF \
        "-DCMAKE_TOOLCHAIN_FILE=$RZ_ROOT/cmake/mingw-w64-x86_64.cmake"
      ;;
  esac
}

rz_tree_packages() {
  echo cmake ninja-build g++ googletest
  case $1 in
    # The package tests: pkg-config for a host; dpkg-dev for the .deb's
    # dependencies; on Windows clang and lld-link for a host of the MSVC
    # import library. python3 for the bench report's own test; its venv
    # module, pytest and mypy for the Python package's.
    native)
      echo libbenchmark-dev libmsgpack-dev pkgconf dpkg-dev python3 python3-venv python3-pytest mypy
      ;;
    windows) echo g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 pkgconf clang-14 lld-14 ;;
    linux-package) echo dpkg-dev ;;
    windows-package) echo g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 ;;
    fuzz) echo clang-14 libclang-rt-14-dev ;;
    memcheck) echo valgrind ;;
  esac
}

# Sets RZ_TREES from the command line: every tree, or those named by --only,
# each once and in the order of RZ_ALL_TREES.
rz_parse_trees() {
  local named=" " tree
  while (($#)); do
    case $1 in
      --only)
        [[ ${2:-} =~ ^(native|asan|tsan|windows|fuzz|memcheck)$ ]] || rz_usage
        named+="$2 "
        shift 2
        ;;
      *) rz_usage ;;
    esac
  done
  RZ_TREES=()
  for tree in "${RZ_ALL_TREES[@]}"; do
    if [[ $named == " " || $named == *" $tree "* ]]; then
      RZ_TREES+=("$tree")
    fi
  done
}

rz_usage() {
  echo "usage: $(basename "$0") [--only native|asan|tsan|windows|fuzz|memcheck]..." >&2
  exit 2
}

# Installs, quietly, whichever packages of the chosen trees are missing.
# apt waits up to ten minutes for another installation to release the
# package lock; a failure prints its reason on one line and returns 1.
rz_install_packages() {
  local tree package missing=()
  for tree in "$@"; do
    for package in $(rz_tree_packages "$tree"); do
      dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^ii' ||
        missing+=("$package")
    done
  done
  ((${#missing[@]})) || return 0
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "Installing ${missing[*]}"
  if ! command -v apt-get >/dev/null; then
    echo "Cannot install ${missing[*]}: there is no apt-get here; install them by hand." >&2
    return 1
  fi
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600) log reason
  ((EUID == 0)) || apt=(sudo "${apt[@]}")
  log=$(mktemp)
  if ! "${apt[@]}" update >"$log" 2>&1 || ! "${apt[@]}" install -y "${missing[@]}" >"$log" 2>&1; then
    # apt's own first error line says why, else the log's last line.
    reason=$(grep -m 1 '^E: ' "$log" || tail -n 1 "$log")
    rm -f "$log"
    echo "Installing ${missing[*]} failed: ${reason:-apt-get gave no reason}" >&2
    return 1
  fi
  rm -f "$log"
}

rz_configure() {
  local args
  mapfile -t args < <(rz_tree_cmake_args "$1")
  cmake -S "$RZ_ROOT" -B "$(rz_tree_dir "$1")" -G Ninja "${args[@]}"
}

# How much of the cores a tree's build wants beside the others: the Windows
# build goes first, since its tests take longest; the native build is the
# largest; the fuzz targets are few.
rz_build_weight() {
  case $1 in
    windows) echo 6 ;;
    native) echo 4 ;;
    asan | tsan) echo 3 ;;
    memcheck) echo 2 ;;
    fuzz) echo 1 ;;
  esac
}

# rz_build_jobs TREE TREES...: the jobs of TREE's build while TREES build at
# once. Twice its weighted share of the cores, since the smaller builds end
# early and leave theirs to the rest; at least 2, at most a job a core.
rz_build_jobs() {
  local tree=$1 other total=0 jobs
  shift
  for other in "$@"; do
    total=$((total + $(rz_build_weight "$other")))
  done
  jobs=$(((2 * RZ_JOBS * $(rz_build_weight "$tree") + total - 1) / total))
  rz_clamp_jobs "$jobs"
}

# rz_test_jobs TREE COUNT: the jobs of TREE's tests while COUNT trees test at
# once. Most cases wait on agents, processes and pipes far more than they
# compute (the tests of all trees together keep fewer cores busy than one
# tree's build), so three times an even share; twice that for memcheck,
# whose cases each keep one core busy for a second or more.
rz_test_jobs() {
  local weight=1
  [[ $1 != memcheck ]] || weight=2
  rz_clamp_jobs $(((3 * weight * RZ_JOBS + $2 - 1) / $2))
}

rz_clamp_jobs() {
  local jobs=$1
  ((jobs >= 2)) || jobs=2
  ((jobs <= RZ_JOBS)) || jobs=$RZ_JOBS
  echo "$jobs"
}

# rz_build TREE [JOBS]: all the cores by default.
rz_build() {
  local targets=()
  case $1 in
    tsan) targets=(--target "${RZ_TSAN_SUITES[@]}") ;;
    memcheck) targets=(--target "${RZ_MEMCHECK_SUITES[@]}") ;;
  esac
  cmake --build "$(rz_tree_dir "$1")" --parallel "${2:-$RZ_JOBS}" "${targets[@]}"
}

# rz_test TREE [JOBS]: all the cores by default.
rz_test() {
  local filter=() IFS='|'
  case $1 in
    tsan) filter=(--label-regex "^(${RZ_TSAN_SUITES[*]})$") ;;
    memcheck) filter=(--label-regex "^(${RZ_MEMCHECK_SUITES[*]})$") ;;
  esac
  IFS=$' \t\n'
  ctest --test-dir "$(rz_tree_dir "$1")" --output-on-failure --no-tests=error \
    --parallel "${2:-$RZ_JOBS}" --timeout 900 "${filter[@]}"
}
