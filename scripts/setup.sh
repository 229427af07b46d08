#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test and play (apt-get as root, sudo otherwise).
set -euo pipefail
PKGS="build-essential cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libbullet-dev
libsqlite3-dev nlohmann-json3-dev libglm-dev libstb-dev libepoxy-dev fonts-dejavu-core xvfb xauth
libgl1-mesa-dri libegl1 libegl-mesa0 libgtest-dev libgmock-dev libbenchmark-dev clang-format
python3 clang libclang-rt-14-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  echo "Installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
