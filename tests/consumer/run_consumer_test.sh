#!/usr/bin/env bash
# Installs a built Dubrix into a temporary prefix, then builds and runs the consumer
# program twice: through find_package(Dubrix CONFIG) and through pkg-config.
#   run_consumer_test.sh BUILD_DIR SOURCE_DIR CXX
set -euo pipefail
build_dir=$1
source_dir=$2
cxx=${3:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

echo "-- find_package(Dubrix CONFIG)"
cmake -S "$source_dir/tests/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"

echo "-- pkg-config"
libdir=$(find "$work/prefix" -name dubrix.pc -printf '%h\n' | head -n 1)
export PKG_CONFIG_PATH="$libdir"
# shellcheck disable=SC2046
"$cxx" -o "$work/consumer-pc" "$source_dir/tests/consumer/consumer.cpp" \
  $(pkg-config --cflags --libs dubrix)
LD_LIBRARY_PATH="$work/prefix/lib:${LD_LIBRARY_PATH:-}" "$work/consumer-pc"
