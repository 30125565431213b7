#!/usr/bin/env bash
# Set-up and build driver: installs missing Debian packages, configures, builds, runs.
#   ./run.sh example   build and run the quickstart example
#   ./run.sh test      build and run the whole test suite, then again under ASan/UBSan,
#                      then the concurrency test under ThreadSanitizer
#                      and the Python package's tests against the release build
#   ./run.sh bench     build and run the benchmarks (Release); extra args go to the runner
#   ./run.sh goals     build the benchmarks and print the performance goals' table from one
#                      run (--readme also writes it into README.md)
#   ./run.sh accuracy  build and run the accuracy report (Release)
#   ./run.sh docs      build the API documentation (HTML) into build/docs; fails on any warning
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake make g++ pkg-config libpugixml-dev libboost-dev libgtest-dev libgmock-dev)
case "${1:-}" in
  bench | goals | accuracy) packages+=(libbenchmark-dev) ;;
  docs) packages=(doxygen) ;;
esac

# The Python package: built and tested by `test`, timed against C++ by `bench`.
case "${1:-}" in
  test) packages+=(pybind11-dev python3-dev python3-numpy python3-matplotlib python3-pytest
                   python3-dask python3-distributed python3-venv python3-pip python3-setuptools
                   python3-wheel) ;;
  bench | goals) packages+=(pybind11-dev python3-dev python3-numpy) ;;
esac

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() {  # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

case "${1:-}" in
  example)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DDUBRIX_BUILD_TESTS=OFF
    ./build/release/examples/quickstart
    ;;
  test)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DDUBRIX_BUILD_TESTS=ON \
      -DDUBRIX_WERROR=ON -DDUBRIX_BUILD_PYTHON=ON
    (cd build/release && ctest --output-on-failure -j"$jobs")
    echo "== The same suite under AddressSanitizer and UndefinedBehaviorSanitizer =="
    configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DDUBRIX_BUILD_TESTS=ON \
      -DDUBRIX_SANITIZE=ON -DDUBRIX_WERROR=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build/sanitize && ctest --output-on-failure -j"$jobs")
    echo "== The concurrency test under ThreadSanitizer =="
    cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUBRIX_BUILD_TESTS=ON \
      -DDUBRIX_BUILD_EXAMPLES=OFF -DDUBRIX_TSAN=ON -DDUBRIX_WERROR=ON >/dev/null
    cmake --build build/tsan -j"$jobs" --target concurrency_test
    # ThreadSanitizer keeps its shadow memory at fixed addresses, which the wider
    # address-space randomisation of newer kernels (vm.mmap_rnd_bits above 28) can
    # collide with; so the test runs without randomisation wherever the kernel allows.
    no_aslr=()
    if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "${no_aslr[@]}" \
      ./build/tsan/tests/concurrency_test
    echo "== The Python package (release build) =="
    # The distribution's interpreter, which the module was built for, whatever is on PATH.
    PYTHONPATH="$PWD/build/release/python" MPLBACKEND=Agg /usr/bin/python3 -m pytest -q \
      -p no:cacheprovider tests/python
    ;;
  bench)
    install_missing
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DDUBRIX_BUILD_TESTS=OFF \
      -DDUBRIX_BUILD_EXAMPLES=OFF -DDUBRIX_BUILD_BENCHMARKS=ON -DDUBRIX_BUILD_PYTHON=ON
    shift
    ./build/bench/bench/dubrix_bench "$@"
    echo "== The Python package against the same work in C++ =="
    PYTHONPATH="$PWD/build/bench/python" /usr/bin/python3 bench/python_timing.py
    ;;
  goals)
    install_missing
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DDUBRIX_BUILD_TESTS=OFF \
      -DDUBRIX_BUILD_EXAMPLES=OFF -DDUBRIX_BUILD_BENCHMARKS=ON -DDUBRIX_BUILD_PYTHON=ON
    shift
    PYTHONPATH="$PWD/build/bench/python" /usr/bin/python3 bench/goal_table.py "$@"
    ;;
  accuracy)
    install_missing
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DDUBRIX_BUILD_TESTS=OFF \
      -DDUBRIX_BUILD_EXAMPLES=OFF -DDUBRIX_BUILD_BENCHMARKS=ON
    ./build/bench/bench/dubrix_accuracy
    ;;
  docs)
    install_missing
    rm -rf build/docs
    mkdir -p build/docs
    # Doxygen fails on the first warning; either way the log says what it was.
    if ! doxygen Doxyfile || [ -s build/docs/warnings.log ]; then
      cat build/docs/warnings.log >&2
      exit 1
    fi
    echo "API documentation: build/docs/html/index.html"
    ;;
  *)
    echo "usage: $0 example|test|bench|goals|accuracy|docs [benchmark args...]" >&2
    exit 2
    ;;
esac
