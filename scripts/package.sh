#!/usr/bin/env bash
# Builds the Debian package from a clean tree and checks it.
# Usage: scripts/package.sh [build-dir]   (default: build-package)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-package}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
rm -rf "$build"
# Only the program and its manual are installed: packaging builds nothing else.
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --target gestion-detenus manpage
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/gestion-detenus_*.deb)
echo "Paquet : $deb"
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
fail() { echo "Paquet incorrect : $*" >&2; exit 1; }
for dep in firebird3.0-utils firebird3.0-server-core libfbclient2 qt6-qpa-plugins fonts-liberation fonts-dejavu-core fonts-noto-core libqt6widgets6 libsodium23; do
  grep -q "Depends:.*$dep" <<<"$info" || fail "dépendance $dep absente"
done
for file in ./usr/bin/gestion-detenus ./usr/share/applications/gestion-detenus.desktop \
            ./usr/share/icons/hicolor/48x48/apps/gestion-detenus.png ./usr/share/man/man1/gestion-detenus.1.gz; do
  grep -q " $file\$" <<<"$contents" || fail "$file absent"
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch"
version=$(env -u DISPLAY "$scratch/usr/bin/gestion-detenus" --version)
[ "$version" = "gestion-detenus $(dpkg-deb --field "$deb" Version)" ] || fail "version « $version »"
command -v desktop-file-validate >/dev/null && desktop-file-validate "$scratch/usr/share/applications/gestion-detenus.desktop"
echo "$version : paquet vérifié."
