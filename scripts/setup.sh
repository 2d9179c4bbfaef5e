#!/usr/bin/env bash
# Installs the Debian packages the project builds with (idempotent).
set -euo pipefail
packages=(cmake g++ make git clang-format clang-tidy libboost-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
