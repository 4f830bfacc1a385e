#!/usr/bin/env bash
# Checks the Debian package as a seller's machine would meet it, without installing anything here:
#   check_package.sh PACKAGE_DIR VERSION APP_ID TEST_DATA_DIR
# the package's name, version and dependencies; the desktop entry (desktop-file-validate), the metainfo
# (appstreamcli) and the package (lintian: errors fail, warnings are printed); then the package unpacked
# with dpkg -x into a scratch root, whose program runs headless there: --version, --import of a small
# export, --report of it.
set -euo pipefail
package_dir=$(realpath "$1") version=$2 app_id=$3 data=$(realpath "$4")

shopt -s nullglob
debs=("$package_dir"/quillmark_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "expected one quillmark_${version}_<arch>.deb in $package_dir, found ${#debs[@]}"; exit 1; }
deb=${debs[0]}
[ "$(basename "$deb")" = "quillmark_${version}_$(dpkg --print-architecture).deb" ] || { echo "unexpected name $deb"; exit 1; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# The control file: the version, and the libraries the program links as dependencies.
[ "$(dpkg-deb -f "$deb" Package)" = quillmark ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libqt6network6 libqt6printsupport6 libsqlite3-0 libxlsxwriter libzip4; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root=$scratch/root
dpkg -x "$deb" "$root"

# Everything lies under /usr, and nothing but the program in /usr/bin.
[ "$(cd "$root" && ls)" = usr ] || fail "the package holds more than /usr: $(cd "$root" && ls)"
[ "$(cd "$root/usr/bin" && ls -A)" = quillmark ] || fail "/usr/bin holds more than the program"
file -L "$root/usr/bin/quillmark" | grep -q ', stripped' || fail "the program is not stripped"
for f in "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$app_id.svg" "share/icons/hicolor/256x256/apps/$app_id.png" \
    share/man/man1/quillmark.1.gz share/doc/quillmark/copyright share/doc/quillmark/changelog.Debian.gz \
    share/quillmark/help/index.htm share/quillmark/ReportSource/OrderByDayReport.fr3; do
    [ -f "$root/usr/$f" ] || fail "missing /usr/$f"
done
zcat "$root/usr/share/doc/quillmark/changelog.Debian.gz" | head -1 | grep -qF "quillmark ($version)" \
    || fail "changelog.Debian does not start with $version"
grep -qF "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
    || fail "the metainfo lacks the release $version"
zcat "$root/usr/share/man/man1/quillmark.1.gz" | grep -qF "Quillmark $version" || fail "the man page's version"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml"

# lintian and the program run as a user, as a seller would (so the unpacked /usr/bin is not writable);
# as root, as the system's unprivileged user nobody, and nothing is added to the machine.
as_user=()
cp "$deb" "$scratch/"
deb=$scratch/$(basename "$deb")
chmod 644 "$deb"
mkdir -p "$scratch/home/run" && chmod 700 "$scratch/home/run"
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
    chown -R nobody "$scratch/home"
fi
echo "== lintian"
lintian_out=$scratch/lintian.txt
set +e
"${as_user[@]}" env HOME="$scratch/home" lintian --fail-on error --tag-display-limit 0 "$deb" >"$lintian_out" 2>&1
lintian_rc=$?
set -e
cat "$lintian_out"
[ $lintian_rc -eq 0 ] || fail "lintian found errors (exit $lintian_rc)"

echo "== the unpacked program"
home=$scratch/home
cp "$data/export_2019.csv" "$home/订单导出.csv"
chmod 644 "$home/订单导出.csv"
run() {
    (cd "$home" && "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" \
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen QUILLMARK_MESSAGES=stderr "$root/usr/bin/quillmark" "$@")
}
# The libraries all come from the system.
ldd "$root/usr/bin/quillmark" | grep -q 'not found' && fail "libraries not found: $(ldd "$root/usr/bin/quillmark" | grep 'not found')"
[ "$(run --version)" = "Quillmark $version" ] || fail "--version says $(run --version)"
# The man page lists every option the program's help does.
man_page=$(zcat "$root/usr/share/man/man1/quillmark.1.gz")
for option in $(run --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+'); do
    grep -qF -- "${option//-/\\-}" <<<"$man_page" || fail "the man page lacks $option"
done
run --import 订单导出.csv | tee "$scratch/import.txt"
grep -q '导入完毕' "$scratch/import.txt" || fail "the import did not finish"
[ -f "$home/Documents/Orders_1.dat" ] || fail "no database in the documents folder"
run --report 2 --out 按天统计.csv
head -1 "$home/按天统计.csv" | grep -q '日期,数量,邮费,金额' || fail "the report is not the by-day report"
[ "$(wc -l <"$home/按天统计.csv")" -gt 3 ] || fail "the report holds no days"
run --report 0 --out 销售清单.pdf
[ "$(head -c 4 "$home/销售清单.pdf")" = "%PDF" ] || fail "the sales list is not a PDF"
echo "package checked: $(basename "$deb"), $(stat -c %s "$deb") bytes, $(du -sk "$root" | cut -f1) KiB unpacked"
