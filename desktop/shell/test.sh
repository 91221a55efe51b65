#!/usr/bin/env bash
# Builds the desktop shell and runs its tests (supervisor and window), then runs the supervisor tests
# once more in a ThreadSanitizer build. Exits non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$here"
. "$root/scripts/lib/common.sh"

ensure_apt_packages "$here"
# The window tests need an X server; the top-level test command provides one, a standalone run starts its own.
if [ -z "${DISPLAY:-}" ]; then
  trap '[ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null' EXIT
  ensure_display
fi

# The shipped executable embeds the console's production build; make it when it is missing.
if [ ! -f "$root/desktop/dist/nerio-web/browser/index.html" ]; then
  log "shell: building the console it embeds"
  (cd "$root/desktop" && { [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error; } &&
     npx ng build --progress=false)
fi

log "shell: build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
log "shell: tests"
ctest --test-dir build --output-on-failure

log "shell: supervisor tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNERIO_TSAN=ON -DNERIO_WINDOW=OFF >/dev/null
cmake --build build-tsan --target nerio_agent_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/agent/nerio_agent_tests --gtest_brief=1
