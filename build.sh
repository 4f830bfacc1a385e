#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quillmark, builds it, and then:
#   ./build.sh run [ARGS...]   starts the program (on its default database unless ARGS say otherwise)
#   ./build.sh test            runs every test headless (in the C locale, then in zh_CN.UTF-8), checks
#                              formatting, builds the Debian package from that build and checks it, then runs
#                              the tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh package         builds the Debian package into build/package/
#   ./build.sh bench [NAME]    builds optimised and runs the benchmark programs
#   ./build.sh fuzz [SECONDS]  builds the fuzz targets with clang and runs each for a while (default 60 s)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    build-essential cmake pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-gtk-platformtheme
    libsqlite3-dev sqlite3
    libxlsxwriter-dev libzip-dev poppler-utils
    fonts-wqy-microhei fonts-noto-cjk
    xvfb xauth desktop-file-utils locales
    dpkg-dev lintian appstream file
)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The sellers' locale, and the others the tests show dates and amounts in: without them glibc falls back to C.
TEST_LOCALES=(zh_CN.UTF-8 en_US.UTF-8 de_DE.UTF-8)
ensure_locales() {
    local missing=()
    for l in "${TEST_LOCALES[@]}"; do
        locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing+=("$l")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Generating locales: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    for l in "${missing[@]}"; do
        grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${sudo[@]}" locale-gen >/dev/null
}

build() {
    local dir=$1 type=$2
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

check_format() {
    local files
    files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench tools -name '*.cpp' -o -name '*.h')
    # shellcheck disable=SC2086
    clang-format --dry-run --Werror $files
}

cmd=${1:-run}
shift || true
# libFuzzer comes with clang; only the fuzz command needs it.
if [ "$cmd" = fuzz ]; then install_packages clang; else install_packages; fi
case "$cmd" in
run)
    build build RelWithDebInfo
    exec build/bin/quillmark "$@"
    ;;
test)
    ensure_locales
    build build RelWithDebInfo
    check_format
    cd build
    # The tests labelled "package" make the Debian package of this build and check it.
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    # Once more as the sellers run it: fonts, dates and PDFs differ under zh_CN (the package is made once).
    LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -LE package
    cd ..
    build build-asan Debug -DQUILLMARK_SANITIZE=ON
    cd build-asan
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --output-on-failure -j "$(nproc)"
    ;;
package)
    build build RelWithDebInfo
    (cd build && cpack -G DEB)
    ls build/package/quillmark_*.deb
    ;;
bench)
    build build-release Release -DQUILLMARK_BUILD_BENCH=ON
    for b in build-release/bin/bench_*; do
        if [ $# -eq 0 ] || [[ "$(basename "$b")" == *"$1"* ]]; then
            echo "== $(basename "$b")"
            "$b"
        fi
    done
    ;;
fuzz)
    CC=clang CXX=clang++ build build-fuzz Debug -DQUILLMARK_BUILD_FUZZ=ON -DQUILLMARK_BUILD_TESTS=OFF
    for f in build-fuzz/bin/fuzz_*; do
        echo "== $(basename "$f")"
        mkdir -p "build-fuzz/corpus/$(basename "$f")"
        "$f" -max_total_time="${1:-60}" -rss_limit_mb=4096 "build-fuzz/corpus/$(basename "$f")" tests/data
    done
    ;;
*)
    echo "usage: $0 run|test|package|bench|fuzz" >&2
    exit 2
    ;;
esac
