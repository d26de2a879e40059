#!/usr/bin/env bash
# The root filesystem runner itself, scripts/in-debian-root: what a command sees in the root, and
# its refusal where it cannot run.
#   tests/root/check_in_debian_root.sh RELEASE       (as root; makes the root the first time)
set -uo pipefail
cd "$(dirname "$0")/../.." || exit
. tests/check.sh
release=$1

rm -f "build/debian-$release/probe"
status=0
# shellcheck disable=SC2016  # expanded by the shell in the root
MSISETUP_ROOT_CHECK_SECRET=x SUDO_UID=65534 scripts/in-debian-root "$release" sh -c '
  grep "^VERSION_ID=" /etc/os-release
  touch build/probe && echo "build: writable"
  touch probe 2>/dev/null && echo "project: writable" || echo "project: read-only"
  echo "variable: ${MSISETUP_ROOT_CHECK_SECRET-not passed}, sudo: $SUDO_UID"
  exit 3' >"$scratch/out" || status=$?
expected=$(printf '3:VERSION_ID="%s"\nbuild: writable\nproject: read-only\n%s' "$release" \
  "variable: not passed, sudo: 65534")
check "in Debian $release: output, status (3), project read-only, build writable, no variable \
but the user who ran sudo" \
  test "$status:$(cat "$scratch/out")" = "$expected"
check "its build tree is build/debian-$release here" test -e "build/debian-$release/probe"

# In a plain chroot, a mere directory as chroot alone enters (its / no mount point), of this
# machine's programs, project and root.
chroot=$scratch/chroot
mkdir "$chroot"
# shellcheck disable=SC2016  # expanded by the shell in the namespace
unshare --mount sh -c '
  chroot=$1 top=$2 root=$3 release=$4
  for folder in /bin /sbin /lib /lib32 /lib64 /usr /etc /dev /proc /sys; do
    [ -L "$folder" ] && cp -P "$folder" "$chroot$folder" && continue
    [ -d "$folder" ] || continue
    mkdir -p "$chroot$folder" && mount --rbind "$folder" "$chroot$folder" || exit
  done
  mkdir -p "$chroot/tmp" "$chroot$top" "$chroot$root" &&
    mount --rbind "$top" "$chroot$top" && mount --bind "$root" "$chroot$root" &&
    chroot "$chroot" sh -c "cd \"\$1\" && scripts/in-debian-root \"\$2\" true" sh "$top" "$release"
' sh "$chroot" "$PWD" "$msisetup_cache/roots/debian-$release" "$release" >"$scratch/plain" 2>&1
status=$?
check "in a plain chroot it stops at once: 125 and one line of its own" \
  test "$status:$(cat "$scratch/plain")" = "125:in-debian-root: / is not a mount point \
(a plain chroot?): mount the chroot onto itself first (mount --bind)"

summary "root filesystem runner"
