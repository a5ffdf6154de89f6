#!/usr/bin/env bash
# tools/setup on machines it has not seen: stand-in dpkg-query, apt-get, sudo, id and locale
# go first on PATH, so the script's decisions are checked without installing anything.
set -u
setup="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
mkdir -p "$bin"

# dpkg-query knows every package except those in STANDIN_MISSING, and, like the real one,
# exits 1 when any package asked for is not installed.
cat >"$bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
shift 2   # -W -f=FORMAT
rc=0
for p in "$@"; do
  [[ "$p" == -f=* ]] && continue
  if [[ " ${STANDIN_MISSING:-} " == *" $p "* ]]; then
    echo "dpkg-query: no packages found matching $p" >&2
    rc=1
  else
    echo "$p install ok installed"
  fi
done
exit $rc
STANDIN
# apt-get records what it is asked and whether the front end stayed non-interactive.
cat >"$bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "apt-get $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >>"$STANDIN_LOG"
exit "${STANDIN_APT_RC:-0}"
STANDIN
# sudo drops the caller's environment, as the real one does by default.
cat >"$bin/sudo" <<'STANDIN'
#!/usr/bin/env bash
echo "sudo $*" >>"$STANDIN_LOG"
exec env -u DEBIAN_FRONTEND "$@"
STANDIN
cat >"$bin/id" <<'STANDIN'
#!/usr/bin/env bash
echo "${STANDIN_UID:-1000}"
STANDIN
cat >"$bin/locale" <<'STANDIN'
#!/usr/bin/env bash
printf 'C\nC.utf8\nPOSIX\nde_DE.utf8\n'
STANDIN
chmod +x "$bin"/*

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run NAME MISSING APT_RC UID: runs setup, leaves its exit code, stderr and the call log.
run() {
  log="$work/$1.log"; err="$work/$1.err"; : >"$log"
  STANDIN_LOG="$log" STANDIN_MISSING="$2" STANDIN_APT_RC="$3" STANDIN_UID="$4" PATH="$bin:$PATH" \
    bash "$setup" >"$work/$1.out" 2>"$err"
  rc=$?
}

# One package missing: apt-get installs it, non-interactively, through sudo, and setup succeeds.
run missing "cmake" 0 1000
[ "$rc" -eq 0 ] || fail "one missing package: exit $rc: $(cat "$err")"
grep -q "^apt-get install .* cmake \[DEBIAN_FRONTEND=noninteractive\]$" "$log" \
  || fail "one missing package: apt-get was not asked to install it non-interactively: $(cat "$log")"
grep -q "^sudo " "$log" || fail "one missing package: sudo was not used by a normal user"
if grep "^apt-get install" "$log" | grep -q " ninja-build "; then fail "an installed package was installed again"; fi

# As root no sudo is needed.
run root "ffmpeg" 0 0
[ "$rc" -eq 0 ] || fail "as root: exit $rc"
if grep -q "^sudo " "$log"; then fail "as root: sudo was used"; fi
grep -q "^apt-get install .* ffmpeg \[DEBIAN_FRONTEND=noninteractive\]$" "$log" || fail "as root: not installed: $(cat "$log")"

# The screen tests' window manager and window lister are asked for like any other package.
run screen "openbox x11-utils" 0 0
[ "$rc" -eq 0 ] || fail "screen tools: exit $rc"
grep -q "^apt-get install .* openbox x11-utils \[DEBIAN_FRONTEND=noninteractive\]$" "$log" \
  || fail "screen tools: openbox and x11-utils not installed: $(cat "$log")"

# Nothing missing: no apt-get call at all.
run complete "" 0 1000
[ "$rc" -eq 0 ] || fail "nothing missing: exit $rc: $(cat "$err")"
[ ! -s "$log" ] || fail "nothing missing: apt-get or sudo was called: $(cat "$log")"

# apt-get failing: a clear message and a non-zero exit.
run broken "cmake" 100 1000
[ "$rc" -ne 0 ] || fail "apt-get failing: setup exited 0"
grep -q "apt-get" "$err" || fail "apt-get failing: no message on stderr"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "tools/setup: all cases passed"
