#!/usr/bin/env bash
# Runs the README's commands that need no window, as written, so that none goes stale:
#   readme_commands.sh README.md BUILD_BIN_DIR
# A block is run when the line `<!-- readme-test -->` stands before it: its indented lines, in the order of the
# README, each one through bash, each expected to exit 0 (a "# exit N" at its end expects N instead). They run
# in a scratch home that is also the current folder, as a fresh machine would have it: `quillmark` (and
# `build/bin/quillmark`) is a copy of the built program with its help and templates beside it, `build/bin/gen_export`
# the sample generator, and the home holds one sample export, 订单导出.csv, for the commands to take.
set -euo pipefail
readme=$(realpath "$1") bin=$(realpath "$2")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/build/bin" "$scratch/run"
chmod 700 "$scratch/run"
# A copy, not a link: the program finds its folder (and its settings) from its own path.
cp "$bin/quillmark" "$bin/gen_export" "$scratch/build/bin/"
cp -r "$bin/help" "$bin/ReportSource" "$scratch/build/bin/"
cd "$scratch"
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/run PATH=$scratch/build/bin:/usr/bin:/bin LANG=C.UTF-8
export QT_QPA_PLATFORM=offscreen QUILLMARK_MESSAGES=stderr
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR LC_ALL
build/bin/gen_export --count 300 订单导出.csv >/dev/null

commands=()
marked=false in_block=false
while IFS= read -r line; do
    if [ "$line" = "<!-- readme-test -->" ]; then
        marked=true in_block=false
    elif $marked && [[ "$line" == "    "* ]]; then
        in_block=true
        commands+=("${line#    }")
    elif $marked && $in_block && [ -n "$line" ]; then
        marked=false in_block=false
    fi
done <"$readme"
[ ${#commands[@]} -gt 0 ] || { echo "no marked commands in $readme" >&2; exit 1; }

failed=0
for command in "${commands[@]}"; do
    expected=0
    [[ "$command" =~ \#\ exit\ ([0-9]+)$ ]] && expected=${BASH_REMATCH[1]}
    echo "\$ $command"
    set +e
    bash -c "$command"
    code=$?
    set -e
    if [ $code -ne "$expected" ]; then
        echo "FAIL: exit $code, expected $expected" >&2
        failed=1
    fi
done
exit $failed
