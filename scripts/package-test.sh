#!/usr/bin/env bash
# Builds the Debian package as a user would (cmake --install, then cpack), installs it with apt
# (which brings in its dependencies), and checks that the programs start from it and have their
# manual pages. A package that was not installed before is removed again afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

fail() {
    echo "scripts/package-test.sh: $*" >&2
    exit 1
}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWENK_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target setup WENKMENU wenkdos man-pages

# cmake --install puts the programs and the manual pages in place.
cmake --install "$build" --prefix "$work/prefix"
for file in bin/wenk-setup bin/wenkmenu bin/wenkdos share/man/man1/wenk-setup.1 \
            share/man/man1/wenkmenu.1 share/man/man1/wenkdos.1; do
    [ -e "$work/prefix/$file" ] || fail "cmake --install did not put $file in place"
done

(cd "$build" && cpack -G DEB)
package=$(ls "$build"/wenk_*.deb)
depends=$(dpkg-deb --field "$package" Depends)
for needed in libarchive libncurses unzip; do
    grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
recommends=$(dpkg-deb --field "$package" Recommends)
grep -q libsdl2 <<<"$recommends" || fail "the package does not recommend SDL2: $recommends"

# One install at a time on this machine.
exec 9>/tmp/wenk-package-test.lock
flock 9
installed_before=no
dpkg-query -W -f='${Status}' wenk 2>/dev/null | grep -q "install ok installed" && installed_before=yes
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$(realpath "$package")" >/dev/null
status=0
for program in wenk-setup wenkmenu wenkdos; do
    /usr/bin/$program --help >"$work/$program.help" || { echo "$program --help failed"; status=1; }
    grep -q "Exit status" "$work/$program.help" || { echo "$program --help says too little"; status=1; }
    grep -q "^Usage: $program " "$work/$program.help" || { echo "$program --help names another program"; status=1; }
    [ -e "/usr/share/man/man1/$program.1.gz" ] || [ -e "/usr/share/man/man1/$program.1" ] \
        || { echo "no manual page for $program"; status=1; }
done
if [ "$installed_before" = no ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq wenk >/dev/null
fi
[ "$status" -eq 0 ] || fail "the installed package does not work"
echo "scripts/package-test.sh: $(basename "$package") installs, and the three programs start from it"
