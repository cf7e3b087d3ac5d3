#!/usr/bin/env bash
# Builds build/brindlow_<version>_<arch>.deb from the built program, the page's
# art tools (icons) and the files beside this script, then checks it.
#   tools/package/build-deb.sh [--no-check]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HERE="$ROOT/tools/package"
cd "$ROOT"

# Who answers for the package; a setting, not part of the program.
MAINTAINER="${BRINDLOW_MAINTAINER:-The Brindlow developers <brindlow@example.org>}"
VERSION="$(sed -n 's/^inline constexpr char kVersion\[\] = "\(.*\)";/\1/p' host/app.h)"
[ -n "$VERSION" ] || { echo "build-deb: no version in host/app.h" >&2; exit 1; }
ARCH="$(dpkg --print-architecture)"
DATE="$(date -u +%Y-%m-%d)"
PROGRAM="build/release/host/platform/linux/brindlow"
[ -x "$PROGRAM" ] || { echo "build-deb: build the program first (./dev build)" >&2; exit 1; }

DEB="build/brindlow_${VERSION}_${ARCH}.deb"
STAGE="$(mktemp -d "${TMPDIR:-/tmp}/brindlow-deb.XXXXXX")"
trap 'rm -rf "$STAGE"' EXIT
PKG="$STAGE/root"

install -d "$PKG/DEBIAN" "$PKG/usr/games" "$PKG/usr/share/applications" "$PKG/usr/share/metainfo" \
  "$PKG/usr/share/man/man6" "$PKG/usr/share/doc/brindlow" "$PKG/usr/share/icons"
install -m 0755 "$PROGRAM" "$PKG/usr/games/brindlow"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$PKG/usr/games/brindlow"
install -m 0644 "$HERE/app.brindlow.companion.desktop" "$PKG/usr/share/applications/"
sed -e "s/@VERSION@/$VERSION/" -e "s/@DATE@/$DATE/" "$HERE/app.brindlow.companion.metainfo.xml" \
  > "$PKG/usr/share/metainfo/app.brindlow.companion.metainfo.xml"
sed -e "s/@VERSION@/$VERSION/" -e "s/@DATE@/$DATE/" "$HERE/brindlow.6" | gzip -9n > "$PKG/usr/share/man/man6/brindlow.6.gz"
install -m 0644 "$HERE/copyright" "$PKG/usr/share/doc/brindlow/copyright"
printf 'brindlow (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$VERSION" "$VERSION" "$MAINTAINER" "$(date -u -R)" | gzip -9n > "$PKG/usr/share/doc/brindlow/changelog.gz"
(cd web && node tools/art/icon.mjs "$PKG/usr/share/icons")
find "$PKG/usr" -type d -exec chmod 0755 {} +
find "$PKG/usr/share" -type f -exec chmod 0644 {} +

# Run-time dependencies from the libraries the program links.
mkdir -p "$STAGE/debian"
printf 'Source: brindlow\n\nPackage: brindlow\nArchitecture: any\n' > "$STAGE/debian/control"
DEPENDS="$(cd "$STAGE" && dpkg-shlibdeps -O -e root/usr/games/brindlow 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$DEPENDS" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

SIZE="$(du -sk --exclude=DEBIAN "$PKG" | cut -f1)"
cat > "$PKG/DEBIAN/control" <<CONTROL
Package: brindlow
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $SIZE
Depends: $DEPENDS
Section: games
Priority: optional
Description: idle game that lives on your desktop
 Brindlow covers every monitor with a transparent, click-through overlay. A
 team of champions stands on a rail at the bottom of the screen and shoots the
 targets that fall down the desktop, levels up and collects loot while you
 work. A hotkey hides the world; a tray icon reaches the menu.
CONTROL
(cd "$PKG" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 0644 "$PKG/DEBIAN/control" "$PKG/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$PKG" "$DEB" >/dev/null
echo "$DEB"

[ "${1:-}" = "--no-check" ] && exit 0
desktop-file-validate "$PKG/usr/share/applications/app.brindlow.companion.desktop"
appstreamcli validate --no-net "$PKG/usr/share/metainfo/app.brindlow.companion.metainfo.xml"
# Errors fail the build; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$DEB"
