#!/usr/bin/env bash
# Installs a built tree into <build>-install, then builds (in <build>-consumer) and runs the
# downstream consumer of tests/consumer against it, as a project using
# find_package(systemobject_qcos) would.
#   bash scripts/check-package.sh path/to/build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: check-package.sh path/to/build}" && pwd)"
prefix="$build-install"
consumer="$build-consumer"
rm -rf "$prefix" "$consumer"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S "$root/tests/consumer" -B "$consumer" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$consumer" -j"$(nproc)" >/dev/null
"$consumer/consumer"
