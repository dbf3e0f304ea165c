#!/usr/bin/env bash
# The project's one entry point.
#   ./dev.sh run     install what is missing, build, start the application
#   ./dev.sh test    install what is missing, build, run every test
#   ./dev.sh bench   install what is missing, build, run the benchmark programs
#   ./dev.sh build   install what is missing and build only (with the benchmark programs and galleries)
#   ./dev.sh fuzz    install what is missing and build the fuzz targets with clang (build-fuzz)
#   ./dev.sh fuzz-run  the same, then run each target over its kept inputs and for FUZZ_SECONDS
#                    (default 5) of fuzzing (tests/fuzz/runfuzzers.sh)
# Options through the environment of the build, not of the programs:
#   BUILD_DIR (default build), SANITIZE=address|thread (a separate build folder),
#   JOBS (parallel compile and test jobs; default: the processor count).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config mold
  qt6-base-dev libqt6sql6-sqlite qt6-serialport-dev qt6-connectivity-dev qt6-svg-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libgtest-dev libgmock-dev libsqlite3-dev zlib1g-dev libdeflate-dev libfathom-dev nettle-dev libdocopt-dev
  fonts-dejavu-core fonts-font-awesome fonts-freefont-ttf scid-data zip unzip poppler-utils xdg-utils
  xvfb xauth xdotool imagemagick socat stockfish polyglot pgn-extract toga2 glaurung scid chessx
  clang libclang-rt-14-dev clang-format python3 alsa-utils
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "dev.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for i in 1 2 3 4 5; do
    $sudo apt-get update -o DPkg::Lock::Timeout=600 && break
    sleep 5
  done
  $sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

build() {
  local dir=${BUILD_DIR:-build}
  local extra=()
  case "${SANITIZE:-}" in
    address) dir=${BUILD_DIR:-build-asan}; extra+=(-DTQP_SANITIZE=address) ;;
    thread)  dir=${BUILD_DIR:-build-tsan}; extra+=(-DTQP_SANITIZE=thread) ;;
    "") ;;
    *) echo "dev.sh: SANITIZE must be address or thread" >&2; exit 2 ;;
  esac
  BUILD="$ROOT/$dir"
  # CI stops at any warning of our own code.
  [ -n "${CI:-}" ] && extra+=(-DTQP_WERROR=ON)
  # A folder configured before without CI's setting is configured again with it.
  if [ ! -f "$BUILD/build.ninja" ] \
    || { [ -n "${CI:-}" ] && ! grep -qx 'TQP_WERROR:BOOL=ON' "$BUILD/CMakeCache.txt"; }; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
  fi
  # The default target holds what the application and the tests need; "extras" the benchmark
  # programs and galleries, which no test runs.
  cmake --build "$BUILD" --parallel "${JOBS:-$(nproc)}" ${BUILD_EXTRAS:+--target all extras}
}

# The libFuzzer targets, built with clang in their own folder: only what they link, instrumented,
# with assertions on (a Debug build; a folder configured otherwise before is configured again).
build_fuzzers() {
  local dir=${BUILD_DIR:-build-fuzz}
  BUILD="$ROOT/$dir"
  if [ ! -f "$BUILD/build.ninja" ] || ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Debug' "$BUILD/CMakeCache.txt"; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQP_FUZZ=ON
  fi
  cmake --build "$BUILD" --target fuzzers --parallel "${JOBS:-$(nproc)}"
}

run_fuzzers() {
  "$ROOT/tests/fuzz/runfuzzers.sh" "$BUILD"
}

run_app() {
  exec "$BUILD/bin/QuillonPro" "$@"
}

run_tests() {
  export QT_QPA_PLATFORM=offscreen
  local jobs
  jobs=${JOBS:-$(nproc)}
  ctest --test-dir "$BUILD" --output-on-failure --no-tests=error --parallel "$jobs" --timeout 600
}

run_benches() {
  export BUILD
  local status=0
  for script in "$ROOT"/bench/*.sh; do
    [ -e "$script" ] || continue
    echo "== $(basename "$script" .sh)"
    # Programs under test write their own files (the engine's autosave) into the working folder:
    # each script runs in a scratch folder so that nothing lands in the tree or the build.
    local scratch
    scratch=$(mktemp -d)
    (cd "$scratch" && bash "$script") || { echo "bench $(basename "$script") failed"; status=1; }
    rm -rf "$scratch"
  done
  return $status
}

verb=${1:-}
[ $# -gt 0 ] && shift
case "$verb" in
  run)   install_missing; build; run_app "$@" ;;
  test)  install_missing; build; run_tests ;;
  bench) install_missing; BUILD_EXTRAS=1 build; run_benches ;;
  build) install_missing; BUILD_EXTRAS=1 build ;;
  fuzz)  install_missing; build_fuzzers ;;
  fuzz-run) install_missing; build_fuzzers; run_fuzzers ;;
  install) install_missing ;;
  *) echo "usage: ./dev.sh run|test|bench|build|fuzz|fuzz-run" >&2; exit 2 ;;
esac
