#!/usr/bin/env bash
# Installs a built Dubrix into a temporary prefix, then builds and runs the consumer
# program twice: through find_package(Dubrix CONFIG) and through pkg-config. For a
# shared build it also checks the SONAME and that only the public API is exported.
#   run_consumer_test.sh BUILD_DIR SOURCE_DIR CXX VERSION [shared]
# With "shared", BUILD_DIR is not used: the library is first built afresh from
# SOURCE_DIR as a shared library, and that build is installed and checked.
set -euo pipefail
build_dir=$1
source_dir=$2
cxx=${3:-c++}
version=${4:-}
mode=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$mode" = shared ]; then
  echo "-- building the shared library"
  build_dir="$work/shared-build"
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DDUBRIX_BUILD_TESTS=OFF -DDUBRIX_BUILD_EXAMPLES=OFF -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >/dev/null
fi

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

pc_dir=$(find "$work/prefix" -name dubrix.pc -printf '%h\n' | head -n 1)
libdir=$(dirname "$pc_dir")
for f in include/dubrix/dubrix.hpp "${libdir#"$work/prefix/"}/cmake/Dubrix/DubrixConfig.cmake" \
  "${libdir#"$work/prefix/"}/cmake/Dubrix/DubrixConfigVersion.cmake"; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

shared="$libdir/libdubrix.so"
if [ -e "$shared" ]; then
  echo "-- shared library"
  soname=$(readelf -d "$shared" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  echo "SONAME $soname"
  if [ -n "$version" ] && [ "$soname" != "libdubrix.so.$version" ]; then
    echo "the SONAME should be libdubrix.so.$version"
    exit 1
  fi
  # Every exported symbol must be a function, member or class datum of a public
  # namespace (a name that starts with a return type is a template instantiation of
  # some helper); nothing of pugixml, of the standard library's instantiations or of
  # the library's own detail and internal namespaces.
  public='^(((typeinfo|typeinfo name|vtable) for )?(Interval|IntervalW|Numeric_PUD|Numeric_PUDW|PLFunction|PLFunctionW|Dubrix::Xml|Dubrix::Class1|Tuple)::[^ (]*(operator [^(]*)?(\(|$)|Dubrix::SetDiagnosticStream\(std::ostream\*\)$)'
  leaked=$(nm -DC --defined-only "$shared" | cut -d' ' -f3- |
    grep -Ev "$public" || true)
  leaked+=$(nm -DC --defined-only "$shared" | grep -E 'pugi|detail::|internal::' || true)
  if [ -n "$leaked" ]; then
    echo "exported beyond the public API:"
    echo "$leaked" | head -n 20
    exit 1
  fi
  echo "exports: $(nm -D --defined-only "$shared" | wc -l) symbols, all public"
fi

echo "-- find_package(Dubrix CONFIG)"
cmake -S "$source_dir/tests/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"

echo "-- pkg-config"
export PKG_CONFIG_PATH="$pc_dir"
# shellcheck disable=SC2046
"$cxx" -o "$work/consumer-pc" "$source_dir/tests/consumer/consumer.cpp" \
  $(pkg-config --cflags --libs dubrix)
LD_LIBRARY_PATH="$libdir:${LD_LIBRARY_PATH:-}" "$work/consumer-pc"
