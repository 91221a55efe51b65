#!/usr/bin/env bash
# Runs every test suite of Nerio on this machine and exits non-zero if any fails.
# Installs the Debian packages it needs, starts the local Kafka broker, the test schema registry and an X server,
# and stops them afterwards.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/lib/common.sh

ensure_apt_packages "$root" || { log "could not install the Debian packages"; exit 1; }

cleanup() {
  [ -x scripts/kafka.sh ] && scripts/kafka.sh stop >/dev/null 2>&1
  [ -x scripts/schema-registry.sh ] && scripts/schema-registry.sh stop >/dev/null 2>&1
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

ensure_display || exit 1
if [ -x scripts/kafka.sh ]; then
  scripts/kafka.sh start || { log "the local Kafka broker did not start"; exit 1; }
  # shellcheck disable=SC1091
  . build/kafka/env.sh
fi
if [ -x scripts/schema-registry.sh ]; then
  scripts/schema-registry.sh start >/dev/null || { log "the test schema registry did not start"; exit 1; }
  # shellcheck disable=SC1091
  . build/schema-registry/env.sh
fi

# Order matters: the shell's window tests embed the console build and launch the agent jar, and the package
# holds all three.
failed=()
for suite in backend/agent desktop desktop/shell packaging; do
  [ -x "$suite/test.sh" ] || continue
  log "suite: $suite"
  if ! "$suite/test.sh"; then failed+=("$suite"); fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  log "FAILED: ${failed[*]}"
  exit 1
fi
log "all suites passed"
