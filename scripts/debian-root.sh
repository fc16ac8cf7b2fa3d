# Sourced by scripts/test-debian13 and scripts/check-install: makes a Debian root with debootstrap from
# Debian's archive, mounts what programs inside it need and unmounts it again, whatever happened.
# Needs root (debootstrap, mount and chroot do).

DEBIAN_MIRROR=${SOLVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
DEBIAN_SECURITY_MIRROR=${SOLVANE_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
# What the chroot mounts, in mounting order; they are unmounted in the reverse order.
ROOT_MOUNTS=(proc sys dev dev/pts dev/shm)

root_log() { echo "$(basename "$0"): $*" >&2; }

# The suite of a Debian release number: 12 bookworm, 13 trixie.
debian_suite() {
  case "$1" in
    12) echo bookworm ;;
    13) echo trixie ;;
    *) root_log "Debian $1 is not a release this knows"; return 1 ;;
  esac
}

# Mount points below a folder, deepest first (so that they can be unmounted in that order).
mounts_below() {
  local dir
  dir=$(realpath -m "$1")
  awk -v d="$dir" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}

# Unmounts everything below a folder; a mount that stays busy is detached lazily so that nothing of the
# host stays reachable through it.
unmount_below() {
  local point tries
  for point in $(mounts_below "$1"); do
    for tries in 1 2 3 4 5; do
      umount "$point" 2>/dev/null && break
      sleep 0.5
    done
    mountpoint -q "$point" && { umount -l "$point" || root_log "cannot unmount $point"; }
  done
  [[ -z "$(mounts_below "$1")" ]]
}

# Deletes a root, never reaching through a mount into the host's /dev, /proc or /sys.
remove_root() {
  [[ -e "$1" ]] || return 0
  unmount_below "$1" || { root_log "$1 still has mounts; not deleting it"; return 1; }
  rm -rf --one-file-system "$1"
}

# Ends what is still running inside a root (processes whose root folder is it): only programs this run
# started there can be, since each run holds the root's lock.
stop_processes_in() {
  local root pid left round
  root=$(realpath "$1")
  for round in TERM TERM KILL; do
    left=()
    for pid in /proc/[0-9]*; do
      [[ "$(readlink "$pid/root" 2>/dev/null)" == "$root" ]] && left+=("${pid#/proc/}")
    done
    [[ ${#left[@]} -eq 0 ]] && return 0
    kill -"$round" "${left[@]}" 2>/dev/null
    sleep 1
  done
}

mount_root() {
  local root=$1
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  # What a booted system's tmpfiles make: mutter starts Xwayland only where /tmp/.X11-unix is 1777, and
  # made by mutter itself under umask 022 it is not.
  install -d -m 1777 "$root/tmp/.X11-unix" "$root/tmp/.ICE-unix"
  chmod 1777 "$root/tmp/.X11-unix" "$root/tmp/.ICE-unix"
}

release_root() {
  stop_processes_in "$1"
  unmount_below "$1"
}

# make_root RELEASE ROOT: debootstraps a minimal root of the release into ROOT.new and renames it ROOT when
# it is complete, so that an interrupted creation is started again rather than used.
make_root() {
  local release=$1 root=$2 suite
  suite=$(debian_suite "$release") || return 1
  remove_root "$root.new" || return 1
  mkdir -p "$(dirname "$root")"
  root_log "making a Debian $release ($suite) root in $root from $DEBIAN_MIRROR"
  if ! debootstrap --variant=minbase --components=main "$suite" "$root.new" "$DEBIAN_MIRROR" \
      >"$root.log" 2>&1; then
    root_log "debootstrap failed; the last lines of $root.log:"
    tail -n 20 "$root.log" >&2
    remove_root "$root.new"
    return 1
  fi
  cat >"$root.new/etc/apt/sources.list" <<EOF
deb $DEBIAN_MIRROR $suite main
deb $DEBIAN_MIRROR $suite-updates main
deb $DEBIAN_SECURITY_MIRROR $suite-security main
EOF
  # Packages installed in the root never start services: there is no init there.
  printf '#!/bin/sh\nexit 101\n' >"$root.new/usr/sbin/policy-rc.d"
  chmod 755 "$root.new/usr/sbin/policy-rc.d"
  mv "$root.new" "$root"
}

# Runs a command inside a mounted root with a clean environment, as a fresh login without a locale would.
in_root() {
  local root=$1
  shift
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
