#!/usr/bin/env bash
# Builds the browser game's libraries (SDL2, Bullet, SQLite, Recast/Detour)
# with emscripten from Debian's source packages, once, into the user's cache
# folder. The folder is named after the source packages' versions, so a new
# version builds afresh and a fresh clone on the same machine reuses the last
# build. Prints the folder (the install prefix) on its last line.
#
# The sources come through a private apt folder that reads deb-src lines made
# from the machine's own archive lines: the machine's own lists stay untouched.
set -euo pipefail
shopt -s inherit_errexit

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/tidyrow"
# Raised whenever a package's build below changes, so the cache builds it again.
recipe=1
apt_dir="$cache_root/apt"
jobs="${TIDYROW_WEB_JOBS:-4}"

say() { echo "web: $*" >&2; }

apt_options() {
    echo -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" \
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root
}

private_apt() {
    apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" \
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o APT::Sandbox::User=root "$@"
}

# deb-src lines for the archives the machine's apt already uses.
write_sources() {
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
    fi
    rm -f "$apt_dir/sources.list.d/"*
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
}

source_version() {
    # shellcheck disable=SC2046
    apt-cache $(apt_options) showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2; exit}'
}

ensure_lists() {
    write_sources
    if [ -z "$(source_version libsdl2)" ]; then
        say "reading the source package lists (private apt folder)"
        private_apt update >/dev/null
    fi
}

build_sqlite() {
    local src="$1" prefix="$2"
    # The amalgamation is one file: compile it as the game uses it.
    (cd "$src" && { [ -f sqlite3.c ] || { ./configure >/dev/null && make sqlite3.c >/dev/null; }; })
    mkdir -p "$prefix/include" "$prefix/lib"
    emcc -O2 -pthread -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
        -c "$src/sqlite3.c" -o "$src/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$src/sqlite3.o"
    cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$prefix/include/"
}

build_cmake() {
    local src="$1" prefix="$2"
    shift 2
    emcmake cmake -S "$src" -B "$src/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_C_FLAGS="-pthread" -DCMAKE_CXX_FLAGS="-pthread" "$@" >/dev/null
    cmake --build "$src/build-web" -j "$jobs" >"$src/build.log" 2>&1 || { tail -30 "$src/build.log" >&2; return 1; }
    cmake --install "$src/build-web" >/dev/null
}

# Builds one source package into its own folder, named after its version, unless
# that folder is already complete. Prints the folder.
build_package() {
    local package="$1" builder="$2" version
    version="$(source_version "$package")"
    [ -n "$version" ] || { say "no source package $package in the machine's archives"; exit 1; }
    local prefix="$cache_root/web-deps/$package-${version//[:~]/_}-r$recipe"
    if [ ! -f "$prefix/.done" ]; then
        local work="$cache_root/web-src/$package"
        rm -rf "$work" "$prefix"
        mkdir -p "$work" "$prefix"
        say "fetching the source of $package $version"
        (cd "$work" && private_apt source --download-only "$package=$version" >/dev/null 2>&1 &&
            dpkg-source --no-check -x ./*.dsc src >/dev/null)
        say "building $package for the browser (once; kept in $prefix)"
        "$builder" "$work/src" "$prefix"
        touch "$prefix/.done"
        rm -rf "$work"
    fi
    echo "$prefix"
}

build_sdl2() {
    build_cmake "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
}

# Only the WAV decoder: the game's sounds and music are WAV files.
build_sdl2_mixer() {
    # Our SDL2, not the emscripten port its own config would download.
    build_cmake "$1" "$2" -DSDL2_DIR="$sdl2_prefix/lib/cmake/SDL2" -DSDL2MIXER_SAMPLES=OFF \
        -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
        -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF \
        -DSDL2MIXER_OGG=OFF -DSDL2MIXER_CMD=OFF
}

build_bullet() {
    build_cmake "$1" "$2" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
        -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF
}

build_recast() {
    build_cmake "$1" "$2" -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
        -DRECASTNAVIGATION_EXAMPLES=OFF
}

main() {
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    ensure_lists
    sdl2_prefix="$(build_package libsdl2 build_sdl2)"
    local prefixes=("$sdl2_prefix")
    prefixes+=("$(build_package libsdl2-mixer build_sdl2_mixer)")
    prefixes+=("$(build_package bullet build_bullet)")
    prefixes+=("$(build_package recastnavigation build_recast)")
    prefixes+=("$(build_package sqlite3 build_sqlite)")
    local IFS=';'
    echo "${prefixes[*]}"
}

main "$@"
