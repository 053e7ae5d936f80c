#!/bin/bash
# start_xvfb (tests/support/xvfb.sh): with stand-ins for Xvfb, it waits for
# the display however long Xvfb takes (on a machine where any fixed number
# of polls runs out first: sleep returns at once), reports an Xvfb that ends
# without a display with its log, and a harness's timeout still ends the
# wait and the stand-in; with the real Xvfb, runs started at once get
# displays of their own that answer; a claimed display number is taken by
# no X server until it is given back.   Usage: xvfb_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-xvfb.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Stand-ins: Xvfb waits for $tmp/go (or ends, or never answers), then
# names display 77 as the real one does; sleep returns at once.
mkdir "$tmp/bin"
cat >"$tmp/bin/Xvfb" <<EOF
#!/bin/bash
case \${FAKE_XVFB:-} in
  ends) echo "Fatal server error: no screens" >&2; exit 1 ;;
  silent) while :; do /bin/sleep 0.05; done ;;
esac
while [ ! -e "$tmp/go" ]; do /bin/sleep 0.05; done
echo 77 >&3
while :; do /bin/sleep 0.05; done
EOF
printf '#!/bin/sh\n' >"$tmp/bin/sleep"
chmod +x "$tmp/bin/Xvfb" "$tmp/bin/sleep"

# One start in a script of its own: prints DISPLAY, runs COMMAND on it.
#   start.sh DIR [COMMAND...]
cat >"$tmp/start.sh" <<EOF
#!/bin/bash
. "$here/xvfb.sh"
trap stop_xvfb EXIT
trap 'exit 130' TERM
mkdir -p "\$1"
start_xvfb "\$1" || exit 3
echo "\$DISPLAY"
shift
"\$@"
EOF
chmod +x "$tmp/start.sh"

# Slow: the display comes after the stand-in's sleep would have run out.
PATH=$tmp/bin:$PATH "$tmp/start.sh" "$tmp/slow" >"$tmp/out" 2>"$tmp/err" &
starter=$!
/bin/sleep 1
kill -0 "$starter" 2>/dev/null || fail "slow Xvfb: start_xvfb gave up: $(cat "$tmp/err")"
touch "$tmp/go"
wait "$starter"
status=$?
[ $status = 0 ] && [ "$(cat "$tmp/out")" = :77 ] ||
  fail "slow Xvfb: status $status, DISPLAY '$(cat "$tmp/out")', stderr '$(cat "$tmp/err")'"
[ ! -e "$tmp/slow/display" ] || fail "slow Xvfb: the pipe is left behind"

# Ends first: status 3, its log on standard error.
FAKE_XVFB=ends PATH=$tmp/bin:$PATH "$tmp/start.sh" "$tmp/ends" >"$tmp/out" 2>"$tmp/err"
status=$?
[ $status = 3 ] || fail "ending Xvfb: status $status"
grep -qx 'start.sh: Xvfb ended without a display; its log:' "$tmp/err" &&
  grep -qx 'Fatal server error: no screens' "$tmp/err" || fail "ending Xvfb: stderr '$(cat "$tmp/err")'"

# Never answers: the harness's timeout ends the wait, and the stand-in.
FAKE_XVFB=silent PATH=$tmp/bin:$PATH timeout --preserve-status 1 "$tmp/start.sh" "$tmp/silent" >"$tmp/out" 2>&1
status=$?
[ $status = 130 ] || fail "silent Xvfb: status $status after the timeout, not 130"
pgrep -f "$tmp/bin/Xvfb" >/dev/null && fail "silent Xvfb: the stand-in still runs"

# The real one, four at once: four displays, each answering.
for i in 1 2 3 4; do
  { "$tmp/start.sh" "$tmp/real$i" sh -c 'xdpyinfo >"$0"' "$tmp/real$i.info" || echo "status $?"; } \
    >"$tmp/real$i.out" 2>&1 &
done
wait
for i in 1 2 3 4; do
  grep -q '^screen #0:' "$tmp/real$i.info" || fail "real Xvfb $i does not answer: $(cat "$tmp/real$i.out")"
done
displays=$(cat "$tmp"/real?.out | sort -u)
[ "$(wc -l <<<"$displays")" = 4 ] && ! grep -qv '^:[0-9]*$' <<<"$displays" ||
  fail "four Xvfb at once: $(cat "$tmp"/real?.out)"

# A claimed display number: no X server takes it while the claim holds,
# two claims at once get two numbers, and a release gives it back.
(
  . "$here/xvfb.sh"
  claim_unserved_display || exit 1
  first=$unserved_display
  Xvfb ":$first" -nolisten tcp >"$tmp/claimed.log" 2>&1 &
  server=$!
  # It ends, or serves the display.
  while kill -0 "$server" 2>/dev/null && [ ! -e "/tmp/.X11-unix/X$first" ]; do /bin/sleep 0.05; done
  [ ! -e "/tmp/.X11-unix/X$first" ] || { echo "an X server took the claimed :$first"; kill "$server"; }
  wait "$server"
  grep -q 'already active' "$tmp/claimed.log" || echo "the X server on :$first said: $(cat "$tmp/claimed.log")"
  unserved_display=
  claim_unserved_display || exit 1
  [ "$unserved_display" != "$first" ] || echo "two claims got :$first"
  release_unserved_display
  unserved_display=$first
  release_unserved_display
  [ ! -e "/tmp/.X$first-lock" ] || echo "the claim of :$first is left behind"
) >"$tmp/claim.out" 2>&1
[ $? = 0 ] && [ ! -s "$tmp/claim.out" ] || fail "claimed display: $(cat "$tmp/claim.out")"

[ $failures = 0 ] && echo "xvfb: all cases passed"
exit $((failures > 0))
