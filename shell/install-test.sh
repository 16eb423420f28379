#!/usr/bin/env bash
# install-test.sh PACKAGE.deb: the package on a clean Debian 12 system, as a
# user would get it. A minimal root made by debootstrap from Debian's mirror
# (cached, see below) gets the package with `apt-get install ./PACKAGE.deb`,
# which must find every dependency from the package's own Depends; then
# `orvane-desktop --self-test` runs in it on an X server of this machine;
# then `apt-get purge --autoremove` must leave the root's packages as they
# were and none of the package's files behind. Needs root (chroot, mounts).
#
# The clean root is kept in $ORVANE_CACHE_DIR/install-test/bookworm (default
# /var/cache/orvane) and never written by a test: each run works on an
# overlay above it, thrown away afterwards. It is made again when missing,
# older than a week (its packages would be behind the mirror's updates), or
# made by another recipe. Packages apt downloads are kept in
# install-test/archives, so a warm run downloads only what changed.
set -euo pipefail
[[ $# -eq 1 && -f $1 ]] || { echo "usage: shell/install-test.sh PACKAGE.deb" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "install-test.sh: needs root (debootstrap, chroot and mounts)" >&2; exit 1; }
deb=$(realpath "$1")
cache=${ORVANE_CACHE_DIR:-/var/cache/orvane}/install-test
mirror=${ORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${ORVANE_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
base=$cache/bookworm
recipe="debootstrap --variant=minbase bookworm $mirror; updates; security $security"
start=$(date +%s)
phase_start=$start
phase() { # NAME: prints how long the phase that ends took
  local now
  now=$(date +%s)
  echo "install-test: $1 in $((now - phase_start)) s"
  phase_start=$now
}

# --- the clean root (cold: made here; warm: reused) ---
if [[ ! -f $base/.orvane-recipe || $(cat "$base/.orvane-recipe") != "$recipe" ||
      -n $(find "$base/.orvane-recipe" -mtime +7) ]]; then
  echo "install-test: making the clean Debian 12 root in $base"
  mkdir -p "$cache"
  rm -rf --one-file-system "$base.new"
  debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap.log" >&2; exit 1; }
  cat >"$base.new/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
SOURCES
  chroot "$base.new" apt-get clean
  echo "$recipe" >"$base.new/.orvane-recipe"
  rm -rf --one-file-system "$base"
  mv "$base.new" "$base"
  phase "clean root made (cold)"
else
  phase "clean root reused (warm)"
fi

# --- this run's system: an overlay above the clean root ---
mkdir -p "$cache/archives/partial"
run=$(mktemp -d "$cache/run.XXXXXX")
root=$run/root
mkdir -p "$run/upper" "$run/work" "$root"
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  # Every mount under the root, deepest first; only then is the run removed.
  local mounted
  mounted=$(findmnt -rn -o TARGET | grep -F "$root" | sort -r || true)
  [[ -z $mounted ]] || umount $mounted 2>/dev/null || umount -l $mounted
  if findmnt -rn -o TARGET | grep -qF "$root"; then
    echo "install-test: $root is still mounted; left in place" >&2
  else
    rm -rf --one-file-system "$run"
  fi
}
trap cleanup EXIT
mount -t overlay overlay -o "lowerdir=$base,upperdir=$run/upper,workdir=$run/work" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
installed() { in_root dpkg-query -W -f '${db:Status-Abbrev}${Package}\n' | sed -n 's/^ii *//p' | sort; }

packages_before=$(installed)
in_root apt-get update -qq
cp "$deb" "$root/tmp/"
in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >"$run/install.log" 2>&1 ||
  { cat "$run/install.log" >&2; exit 1; }
phase "package installed with its dependencies ($(grep -c '^Setting up' "$run/install.log") packages set up)"

# --- the program there: versions, then the self-test on this machine's X server ---
in_root orvane-desktop --version
in_root orvane-cli --version
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mkfifo "$run/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$run/display" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$run/display" || { cat "$run/xvfb.log" >&2; exit 1; }
mkdir -p -m 0700 "$root/run/user/0"
in_root env DISPLAY=":$display" XDG_RUNTIME_DIR=/run/user/0 \
  orvane-desktop --self-test >"$run/self-test.log" 2>&1 || { cat "$run/self-test.log" >&2; exit 1; }
grep '^{"page"' "$run/self-test.log"
kill "$xvfb_pid"; xvfb_pid=
phase "self-test passed"

# --- removal: nothing of the package left, the root's packages as before ---
files=$(in_root dpkg-query -L orvane-desktop)
# By default apt also keeps what a package of the clean root recommends or
# suggests (apt's ca-certificates, util-linux's sensible-utils, pulled in with
# the dependencies): not the package's doing, so that is switched off to
# compare the package sets exactly.
in_root apt-get purge -y -q --autoremove -o APT::AutoRemove::RecommendsImportant=false \
  -o APT::AutoRemove::SuggestsImportant=false orvane-desktop \
  >"$run/purge.log" 2>&1 || { cat "$run/purge.log" >&2; exit 1; }
left=$(while IFS= read -r path; do
  if [[ -e $root$path && ! -d $root$path ]]; then echo "$path"; fi
done <<<"$files")
status=0
if [[ -n $left ]]; then echo "install-test: files left after purge:" >&2; echo "$left" >&2; status=1; fi
packages_after=$(installed)
if [[ $packages_after != "$packages_before" ]]; then
  echo "install-test: the packages after purge differ from the clean root's:" >&2
  diff <(echo "$packages_before") <(echo "$packages_after") >&2 || true
  status=1
fi
((status == 0)) || exit 1
phase "package purged, nothing left"
echo "install-test: passed in $(($(date +%s) - start)) s"
