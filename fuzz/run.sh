#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its corpus.
#   fuzz/run.sh --time SECONDS   run every target for SECONDS (default 60)
#   fuzz/run.sh --runs N         run every target for N inputs, at most
#                                $FUZZ_SMOKE_SECONDS (default 20) each
#   fuzz/run.sh --replay         run every target on its seed corpus and nothing else
#                                (the CI run: the same inputs every time, so that CI
#                                fails on a regression, never on what a mutation finds)
#   fuzz/run.sh ... NAME...      only the named targets (e.g. real_interval_xml_fuzz)
# New inputs that grow coverage are kept under build/fuzz-corpus/, never in the
# committed seed corpus; a crashing input is written to build/fuzz-artifacts/.
# expression_fuzz is the Python driver of the expression grammar (libFuzzer cannot
# drive Python): it runs on the Python package built in build/fuzz-python, N inputs
# for --runs N and S seconds for --time S, like the others.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-max_total_time=60)
python_mode=(--time 60)
# An input slower than this is a finding when fuzzing; the replay (and a short run of
# N inputs) reads the seed corpora (the slowest, certified maps and reductions at
# tight targets, about 2 s under the sanitizers) on machines that may be loaded, and
# fails only on an input that does not end at all.
per_input=5
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) mode=(-max_total_time="$2"); python_mode=(--time "$2"); shift 2 ;;
    # A short run: N inputs, but no target longer than a cap, since the targets of
    # the arithmetic run a few hundred inputs a second where the readers run thousands.
    --runs) mode=(-runs="$2" -max_total_time="${FUZZ_SMOKE_SECONDS:-20}"); per_input=180
            python_mode=(--runs "$2" --time "${FUZZ_SMOKE_SECONDS:-20}"); shift 2 ;;
    --replay) mode=(-runs=0); per_input=180
              python_mode=(--runs "${FUZZ_REPLAY_PYTHON_RUNS:-2000}"); shift ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
  targets+=(expression_fuzz)
fi
python_target=false
native_targets=()
for target in "${targets[@]}"; do
  if [ "$target" = expression_fuzz ]; then python_target=true; else native_targets+=("$target"); fi
done

packages=(cmake make clang-14 libclang-rt-14-dev libpugixml-dev)
$python_target && packages+=(pybind11-dev python3-dev python3-numpy python3-matplotlib)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

clangxx=$(command -v clang++-14 || command -v clang++)
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUBRIX_BUILD_FUZZERS=ON -DDUBRIX_BUILD_TESTS=OFF -DDUBRIX_BUILD_EXAMPLES=OFF \
  -DDUBRIX_INSTALL=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" >/dev/null

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz-artifacts
for target in "${native_targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzz}"
  work="build/fuzz-corpus/${target%_fuzz}"
  mkdir -p "$work"
  echo "== $target"
  log="build/fuzz-artifacts/$target.log"
  status=0
  ./build/fuzz/fuzz/"$target" "${mode[@]}" -timeout="$per_input" -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz-artifacts/"$target"- "$work" "$seeds" >"$log" 2>&1 || status=$?
  grep -E '^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "$target: FAILED (exit $status); the input is in build/fuzz-artifacts/" >&2
    exit 1
  fi
done
if $python_target; then
  # The package as the tests build it, without sanitizers: the interpreter is not
  # instrumented, so the driver checks the promises the Python layer makes.
  cmake -S . -B build/fuzz-python -DCMAKE_BUILD_TYPE=Release -DDUBRIX_BUILD_PYTHON=ON \
    -DDUBRIX_BUILD_TESTS=OFF -DDUBRIX_BUILD_EXAMPLES=OFF -DDUBRIX_INSTALL=OFF >/dev/null
  cmake --build build/fuzz-python -j"$(nproc)" >/dev/null
  echo "== expression_fuzz"
  log="build/fuzz-artifacts/expression_fuzz.log"
  status=0
  PYTHONPATH="$PWD/build/fuzz-python/python" MPLBACKEND=Agg /usr/bin/python3 \
    fuzz/expression_fuzz.py "${python_mode[@]}" --artifacts build/fuzz-artifacts >"$log" 2>&1 ||
    status=$?
  tail -n 1 "$log"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "expression_fuzz: FAILED (exit $status); the inputs are in build/fuzz-artifacts/" >&2
    exit 1
  fi
fi
echo "fuzz: all targets ran clean"
