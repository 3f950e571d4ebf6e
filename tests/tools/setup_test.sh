#!/usr/bin/env bash
# tools/setup.sh against a stand-in apt-get that behaves as apt-get does while
# another process holds apt's locks: `update` fails at once with status 100 (it
# never waits for the lists lock), `install` waits only when given
# DPkg::Lock::Timeout. An install of a missing package started while the lock
# is held for a few seconds must wait for it and succeed.
# Usage: setup_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
work="$(mktemp -d)"
holder=""
trap 'if [ -n "$holder" ]; then kill "$holder" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'END'
#!/usr/bin/env bash
wait_s=0
for arg in "$@"; do
  case "$arg" in DPkg::Lock::Timeout=*) wait_s="${arg#*=}" ;; esac
  case "$arg" in update | install) command="$arg" ;; esac
done
[ "$command" = update ] && wait_s=0
if [ -n "${FAKE_APT_FAIL:-}" ]; then
  echo "E: Unable to locate package $FAKE_APT_FAIL" >&2
  exit 100
fi
if ! flock -w "$wait_s" "$FAKE_APT_LOCK" true; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
  exit 100
fi
echo "$command" >>"$FAKE_APT_LOG"
END
chmod +x "$work/bin/apt-get"
export PATH="$work/bin:$PATH" FAKE_APT_LOCK="$work/lock" FAKE_APT_LOG="$work/log"
sudo() { "$@"; }  # not root: the stand-in is still the apt-get run

cd "$source_dir"
source tools/setup.sh
PIXOR_APT_RETRY_S=1

flock "$FAKE_APT_LOCK" sleep 3 &
holder=$!
while flock -n "$FAKE_APT_LOCK" true; do sleep 0.1; done  # until the holder has it
pixor_install_packages pixor-test-package-that-is-not-installed 2>"$work/err"
grep -q "Waiting for another process to release apt's lock" "$work/err"
[ "$(cat "$FAKE_APT_LOG")" = "$(printf 'update\ninstall')" ]

# A failure that is not a lock is reported at once, with apt-get's status.
rm -f "$FAKE_APT_LOG"
status=0
FAKE_APT_FAIL=nothing pixor_apt_get install nothing 2>"$work/err" || status=$?
[ "$status" -eq 100 ]
grep -q "Unable to locate package nothing" "$work/err"
! grep -q "Waiting" "$work/err"
echo "apt-get waits for the lock and then installs"
