#!/usr/bin/env bash
# Compares the dynamic symbols a built libsystemobject_qcos.so exports (demangled, sorted, one a
# line) with the list kept in system/exported-symbols.txt; prints the difference and fails when
# they differ. With --update, writes the list from the library instead (then review the diff).
#   bash scripts/check-exported-symbols.sh [--update] path/to/libsystemobject_qcos.so
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
list="$root/system/exported-symbols.txt"
update=0
if [ "${1:-}" = "--update" ]; then
  update=1
  shift
fi
library="${1:?usage: check-exported-symbols.sh [--update] path/to/libsystemobject_qcos.so}"

exported() {
  nm -D --defined-only --demangle --format=just-symbols "$library" | LC_ALL=C sort -u
}

if [ "$update" -eq 1 ]; then
  exported >"$list"
  echo "wrote $(wc -l <"$list") symbols to $list"
  exit 0
fi
if ! diff -u "$list" <(exported); then
  echo "The exported symbols of $library differ from $list (+ exported, not listed;" \
       "- listed, not exported). Mark the interface SOQCOS_EXPORT, or update the list with" \
       "--update if the interface changed." >&2
  exit 1
fi
echo "exported symbols match $list ($(wc -l <"$list") symbols)"
