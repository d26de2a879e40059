#!/usr/bin/env bash
# The virtual machine that scripts/with-32-bit-wine runs 32-bit Windows programs in.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit
. tests/check.sh
# run ARGUMENT...: scripts/with-32-bit-wine in the virtual machine, in the folder $inside (else
# here), within two minutes unless the arguments say otherwise: output and errors in $scratch,
# $status
run() {
  status=0
  (cd "${inside:-.}" && MSISETUP_WINE_IN_VM=1 exec scripts/with-32-bit-wine --time-limit 120 "$@") \
    >"$scratch/out" 2>"$scratch/err" || status=$?
}
# This project's qemu (the test command runs no other guest meanwhile); the newest.
qemu_pid() { pgrep -n -f "^qemu-system-x86_64 .*path=$PWD/build,"; }
# stalled_run N ARGUMENT...: run, its first N guests stopped as they start, as a stalled guest.
stalled_run() {
  stop_guests "$1" &
  run "${@:2}"
  kill $! 2>/dev/null
}
stop_guests() {
  local last="" pid
  for _ in $(seq "$1"); do
    within 300 new_guest && kill -STOP "$pid" && last=$pid  # (the next: after a boot limit)
  done
}
new_guest() {
  gone $$ && exit  # (this check ended)
  pid=$(qemu_pid) && [ "$pid" != "$last" ]
}

# One guest for what a command sees there, of a project below a folder the guest has empty, with
# spaces and other languages in its path: its output byte for byte (UTF-8, a backslash, a quote).
project="$scratch/проект в /tmp"
mkdir -p "$project/scripts" "$project/build"
cp scripts/with-32-bit-wine scripts/lib.sh "$project/scripts/"
echo "seen" >"$project/marker"
text='h\303\251llo \\ "\n'
MSISETUP_VM_CHECK_SECRET=x inside=$project run sh -c "printf '$text'"'
  cat marker
  touch /probe 2>/dev/null && echo "root: writable" || echo "root: read-only"
  touch build/probe && echo "build: writable"
  echo "variable: ${MSISETUP_VM_CHECK_SECRET-not passed}"
  (sleep 1 &); sleep 3; echo "zombies: $(ps -eo stat= | grep -c "^Z")"; exit 3'
# shellcheck disable=SC2059  # the text is written as a format of escapes, as the guest gets it
{ printf "$text" && printf '%s\n' seen "root: read-only" "build: writable" \
  "variable: not passed" "zombies: 0"; } >"$scratch/expected"
as_expected() {
  [ "$status" -eq 3 ] && cmp -s "$scratch/out" "$scratch/expected" &&
    says err "^\[in a virtual machine, emulated, .*: MSISETUP_WINE_IN_VM=1 asks for it\]" && return
  echo "  | status $status; looked for:" && sed 's/^/  | /' "$scratch/expected"
  shows out
  shows err
}
check "byte for byte, its status (3); the project seen where it is, root read-only, build \
writable, no variable, orphans reaped" as_expected
check "the guest's write reached the project's build tree here" test -e "$project/build/probe"

run --time-limit 10 sleep 600
check "a hung guest: stopped at its time limit (status 124)" \
  ended err 124 "did not finish within 10 s"

# A guest that never starts the command (stopped as it boots): another is started, once. (Its
# boot limit is several times a boot on a loaded machine.)
stalled_run 1 --boot-limit 60 sh -c 'echo ran'
ran_after_a_stall() {
  ended err 0 "^with-32-bit-wine: the guest had not started .* within 60 s; stopped, starting" &&
    says out '^ran$' && { [ "$(wc -l <"$scratch/err")" -eq 2 ] || shows err; }
}
check "a guest stalled at its start: the next runs the command, saying so in one line (and the \
first, that it runs in the virtual machine)" \
  ran_after_a_stall
stalled_run 2 --boot-limit 10 true
check "two guests stalled: status 125 and why" ended err 125 \
  "the second guest had not started its command within 10 s either"

run sh -c 'echo c >/proc/sysrq-trigger'
check "a guest that dies: status 125 and why" ended err 125 "the guest died"

# Stopped while its guest runs the command: it ends at once, as stopped (130), and its guest and
# job folder with it. (The test command runs no other guest meanwhile.)
rm -rf build/vm/job-*
(MSISETUP_WINE_IN_VM=1 exec scripts/with-32-bit-wine sleep 600) >/dev/null 2>&1 &
stopped=$!
guest_running() { compgen -G "build/vm/job-*/started" >/dev/null; }
no_guest() { ! qemu_pid >/dev/null; }
within 120 guest_running && kill -TERM "$stopped"
ended_with_its_guest() {
  local status=0
  within 10 gone "$stopped" && within 10 no_guest && { wait "$stopped" || status=$?; } &&
    [ "$status" -eq 130 ] && ! compgen -G "build/vm/job-*" >/dev/null && return
  echo "  | status $status; job folders: $(echo build/vm/job-*)"
  pgrep -af "$stopped|qemu-system" | cut -c1-120 | sed "s/^/  | running: /"
  false
}
check "stopped by SIGTERM as its guest runs: status 130 within 10 s, its guest and job folder \
gone" ended_with_its_guest
kill -KILL "$stopped" 2>/dev/null

summary "virtual machine runner"
