#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_mixer, Bullet, SQLite) for
# WebAssembly from Debian's own source packages, pinned by version, into DIR (default
# build/web-deps). Emscripten's ports would download their sources from the internet; Debian's
# source packages come through apt from the same archive as every other package instead.
#
#   scripts/web_deps.sh [DIR]      prints the install prefix on its last line
#
# Each library is built once: a stamp named after its version marks it done, so a second run
# (or a run after a version bump of another library) rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(realpath -m "${1:-build/web-deps}")"
prefix="$root/prefix"
jobs="${WEB_JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"  # emcc's optimiser needs it at -O1 and above

# package=version of the Debian source packages.
SDL2=libsdl2=2.26.5+dfsg-1
MIXER=libsdl2-mixer=2.6.2+dfsg-2
BULLET=bullet=3.24+dfsg-2
SQLITE=sqlite3=3.40.1-2+deb12u2

mkdir -p "$root"/{apt/sources,apt/lists/partial,apt/cache/archives/partial,dl,src,build,stamps} "$prefix"

# A private apt configuration with a deb-src entry for the suites the system uses, so that the
# machine's own apt setup is left as it is.
apt_opts=(-o "Dir::Etc::sourceparts=$root/apt/sources" -o "Dir::Etc::sourcelist=/dev/null"
          -o "Dir::State::Lists=$root/apt/lists" -o "Dir::Cache=$root/apt/cache"
          -o "Debug::NoDropPrivs=1"
          -o "APT::Sandbox::User=root")
fetch() {  # package=version -> its .orig tarball in dl/
  local pkg="${1%%=*}" ver="${1#*=}"
  local upstream="${ver%-*}"
  local found
  found=$(ls "$root/dl/${pkg}_${upstream}".orig.tar.* 2>/dev/null | head -1 || true)
  if [ -z "$found" ]; then
    if [ ! -f "$root/apt/sources/debsrc.sources" ]; then
      cat > "$root/apt/sources/debsrc.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
      apt-get "${apt_opts[@]}" update -qq >&2
    fi
    # A later Debian revision (a point release) replaces the pinned one in the archive; its
    # upstream tarball is the same, which is all that is built, so that one is taken then.
    (cd "$root/dl" && { apt-get "${apt_opts[@]}" source --download-only -qq "$1" >&2 ||
                        apt-get "${apt_opts[@]}" source --download-only -qq "$pkg" >&2; })
    found=$(ls "$root/dl/${pkg}_${upstream}".orig.tar.* 2>/dev/null | head -1 || true)
    if [ -z "$found" ]; then
      echo "web deps: Debian's archive has no $pkg $upstream source any more; update the pin in $0" >&2
      exit 1
    fi
  fi
  echo "$found"
}

unpack() {  # package=version -> the unpacked source folder
  local tarball dir
  tarball=$(fetch "$1")
  dir="$root/src/${1%%=*}"
  if [ ! -f "$dir/.unpacked-${1#*=}" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    tar xf "$tarball" -C "$dir" --strip-components=1
    touch "$dir/.unpacked-${1#*=}"
  fi
  echo "$dir"
}

done_already() { [ -f "$root/stamps/${1%%=*}-${1#*=}" ]; }
mark_done() { rm -f "$root/stamps/${1%%=*}-"*; touch "$root/stamps/${1%%=*}-${1#*=}"; }

cmake_lib() {  # package=version, then the library's CMake options
  local pin="$1"; shift
  done_already "$pin" && return 0
  echo "web deps: building ${pin%%=*} ${pin#*=}" >&2
  local src b
  src=$(unpack "$pin")
  b="$root/build/${pin%%=*}"
  rm -rf "$b"
  emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" > "$b.configure.log" 2>&1 || { tail -30 "$b.configure.log" >&2; exit 1; }
  cmake --build "$b" -j "$jobs" > "$b.build.log" 2>&1 || { grep -m20 -B2 -A5 error "$b.build.log" >&2; exit 1; }
  cmake --install "$b" > "$b.install.log" 2>&1
  mark_done "$pin"
}

cmake_lib "$SDL2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF

cmake_lib "$MIXER" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2"

cmake_lib "$BULLET" -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
  -DBUILD_CLSOCKET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON \
  -DINSTALL_CMAKE_FILES=OFF -DUSE_SOFT_BODY_MULTI_BODY_DYNAMICS_WORLD=OFF -DENABLE_VHACD=OFF

# SQLite's source package is its full tree: the one-file amalgamation is generated on the host
# (it needs tclsh), then compiled with emcc. The store syncs the browser's storage itself after
# each commit, so the rollback journal is enough: no WAL (it would need shared memory).
if ! done_already "$SQLITE"; then
  echo "web deps: building sqlite3 ${SQLITE#*=}" >&2
  src=$(unpack "$SQLITE")
  b="$root/build/sqlite3"
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && "$src/configure" --disable-tcl > configure.log 2>&1 && make -j "$jobs" sqlite3.c > amalgamation.log 2>&1) \
    || { tail -30 "$b"/*.log >&2; exit 1; }
  emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED
  mkdir -p "$prefix/lib" "$prefix/include"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/"
  mark_done "$SQLITE"
fi

echo "$prefix"
