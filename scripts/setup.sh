#!/usr/bin/env bash
# Installs the build and test dependencies (Debian 12) and builds into build/. Its arguments go
# to cmake's configure (CI gives -DQUELVRA_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
packages=(cmake g++ ninja-build libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
          libgl1-mesa-dev clang libclang-rt-14-dev clang-format-14 xvfb xauth
          iproute2 vde-switch vde-wirefilter iputils-ping tcpdump python3 chromium
          pkg-config python3-venv python3-wheel-whl python3-pandas libssl-dev openssl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"
