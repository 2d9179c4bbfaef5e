#!/usr/bin/env bash
# Sets up, builds and runs the demo that loads the library as the host does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DSOQCOS_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target soqcos_demo -j"$(nproc)"
"$root/build/release/examples/soqcos_demo"
