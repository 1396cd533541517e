#!/usr/bin/env bash
# The Debian package: built with CPack from the finished build, holding only the player, clean
# for lintian (errors) and appstreamcli, and starting from an unpacked copy under Xvfb.
#   tests/package/check_deb.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cd "$build"
cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$(ls "$work"/out/zenvioplayer_*_amd64.deb)"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
dpkg-deb -f "$deb" Depends

# Only the player: no demo provider, tests or benchmarks.
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for must in ./usr/bin/zenvio ./usr/bin/zenvio_tunnel ./usr/share/applications/io.zenvio.Player.desktop \
            ./usr/share/icons/hicolor/scalable/apps/io.zenvio.Player.svg ./usr/share/man/man1/zenvio.1.gz \
            ./usr/share/metainfo/io.zenvio.Player.metainfo.xml ./usr/share/doc/zenvioplayer/copyright; do
  grep -qx "$must" <<<"$contents" || { echo "missing from the package: $must"; exit 1; }
done
if grep -E 'fake_provider|/tst_|bench_|playlist_dump' <<<"$contents"; then
  echo "the package holds a development tool"; exit 1
fi

# lintian: no errors (warnings are reported, not fatal).
lintian --fail-on error "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian found errors"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.zenvio.Player.metainfo.xml"
desktop-file-validate "$work/root/usr/share/applications/io.zenvio.Player.desktop" 2>/dev/null || true

# The unpacked player opens its window (a fresh profile of its own).
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" >"$2/player.log" 2>&1 &
  player=$!
  for _ in $(seq 1 120); do
    if xdotool search --name "^ZenvioPlayer$" >/dev/null 2>&1; then
      # The start-up failure window has the same title: the interface itself must have loaded.
      sleep 2
      if grep -E "start-up failed|failed to load component" "$2/player.log"; then
        echo "the player showed its failure window"; kill $player; exit 1
      fi
      echo "window shown"; kill $player; exit 0
    fi
    kill -0 $player 2>/dev/null || { echo "the player ended"; cat "$2/player.log"; exit 1; }
    sleep 0.5
  done
  echo "no window within 60 s"; cat "$2/player.log"; kill $player; exit 1
' _ "$work/root/usr/bin/zenvio" "$work"
