# shellcheck shell=bash disable=SC2034  # (its variables are for the scripts that source it)
# What the project's scripts must agree on, decided here once; sourced, never run.

# The Debian releases the project is built and tested on, each with its code name, one a line.
debian_releases=(
  12:bookworm
  13:trixie
)
release_numbers() { printf '%s\n' "${debian_releases[@]%%:*}"; }
release_list() { release_numbers | paste -sd ' ' | sed 's/ \([^ ]*\)$/ or \1/'; }  # "12 or 13"
release_name() {  # release_name NUMBER: its code name; fails for a release not in the list
  local release
  for release in "${debian_releases[@]}"; do
    if [ "${release%%:*}" = "$1" ]; then
      echo "${release#*:}"
      return
    fi
  done
  return 1
}
this_release() { sed -n 's/^VERSION_ID="\?\([^"]*\)"\?$/\1/p' /etc/os-release; }
msisetup_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# NAME=VALUE lines of a command's environment in a root or the virtual machine: the system's PATH
# and only these variables of the caller's, so that no secret crosses (SUDO_UID: git works in a
# clone of the user who ran sudo).
crossing_environment() {
  local name
  echo PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
  for name in LANG LC_ALL TZ CI MSISETUP_WINE_IN_VM SUDO_UID; do
    [ -z "${!name+set}" ] || printf '%s=%s\n' "$name" "${!name}"
  done
}

# What the scripts keep between runs: roots of the releases, Windows prefixes, compiled objects,
# the virtual machine's kernel package.
msisetup_cache=/var/cache/msisetup
wine_prefixes=$msisetup_cache/wineprefixes
compiled=$msisetup_cache/ccache
vm_kernel=$msisetup_cache/vm-kernel.deb

# How the scripts end with their caller and bound a wait, each done one way, here:
# "${ending_with_caller[@]}" COMMAND...: COMMAND in a PID namespace of its own, which ends, with all
# that COMMAND started, as soon as the process that started it ends, however that ends (as root).
ending_with_caller=(setpriv --pdeathsig KILL unshare --pid --fork --kill-child --mount-proc)
# within SECONDS COMMAND...: COMMAND again every half second until it succeeds; fails once SECONDS
# have passed without. (A command's own run is bounded by timeout, CTest's entries by CTest.)
within() {
  local until=$((SECONDS + $1))
  until "${@:2}"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.5
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }  # gone PID: that process has ended
# copy_of_project FOLDER: the project's files as they are in the working tree (what git would
# commit), in FOLDER, for a check or a build of its own.
copy_of_project() {
  mkdir -p "$1" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf - | tar -xf - -C "$1"
}

# Why 32-bit Windows programs must run in the virtual machine (scripts/with-32-bit-wine), if so.
wine_vm_reason() {
  if [ "${MSISETUP_WINE_IN_VM:-}" = 1 ]; then
    echo "MSISETUP_WINE_IN_VM=1 asks for it"
  elif ! "$msisetup_scripts/runs-32-bit-wine"; then
    echo "this machine runs no 32-bit code (IA-32 emulation off), so 32-bit Wine cannot start here"
  else
    return 1
  fi
}
