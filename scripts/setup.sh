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
  # Another package manager (a fresh machine's automatic upgrades, a second install) may hold
  # Debian's locks: wait for it, up to ten minutes, rather than fail at once. The package lists'
  # lock has no wait of its own in every apt, so the update is also tried again a while.
  wait_lock=(-o DPkg::Lock::Timeout=600)
  for try in 1 2 3 4 5 6 7 8 9 10; do
    $SUDO apt-get "${wait_lock[@]}" update -qq && break
    [ "$try" = 10 ] && exit 1
    echo "apt-get update failed (another package manager may hold its lock); again in 30 s"
    sleep 30
  done
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${wait_lock[@]}" install -y -qq $missing
fi
