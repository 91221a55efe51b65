#!/usr/bin/env bash
# The console's suite: installs its npm packages, runs the unit tests, makes the production build
# (dist/nerio-web/browser, which the shell embeds), then runs the end-to-end tests in Debian's Chromium
# against the real agent and the real local Kafka broker.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
cd "$here"

log() { printf '==> desktop: %s\n' "$*" >&2; }

# npm ci when node_modules is missing or was installed from another lockfile.
stamp=node_modules/.nerio-lock.sha256
want="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  log "npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi

if [ ! -x /usr/bin/chromium ]; then
  log "installing Debian's chromium"
  . "$root/scripts/lib/common.sh"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium
fi

log "unit tests"
npx ng test --watch=false --progress=false

log "production build"
npx ng build --progress=false

log "end-to-end tests"
npx tsc -p tsconfig.e2e.json
if [ ! -x "$root/backend/agent/build.sh" ]; then
  log "SKIPPED end-to-end tests: the agent (backend/agent) is not in this checkout yet"
  exit 0
fi
"$root/backend/agent/build.sh"

started_kafka=""
if [ -z "${NERIO_KAFKA_BOOTSTRAP:-}" ]; then
  if ! "$root/scripts/kafka.sh" status >/dev/null 2>&1; then
    "$root/scripts/kafka.sh" start >/dev/null
    started_kafka=1
  fi
  # shellcheck disable=SC1091
  . "$root/build/kafka/env.sh"
fi

# Stops what this run started: the broker and the registry if it started them, and the broker with an authorizer.
started_registry=""
cleanup() {
  [ -z "$started_registry" ] || "$root/scripts/schema-registry.sh" stop >/dev/null 2>&1 || true
  [ -z "$started_kafka" ] || "$root/scripts/kafka.sh" stop >/dev/null 2>&1 || true
  "$root/scripts/kafka.sh" stop-secure >/dev/null 2>&1 || true
}
trap cleanup EXIT

# The ACL and user views need a broker with an authorizer; it is started here and stopped again afterwards.
"$root/scripts/kafka.sh" start-secure >/dev/null
# shellcheck disable=SC1091
. "$root/build/kafka-secure/env.sh"

# The Schemas view and the decoded records need a schema registry: the in-memory test one unless one is named.
if [ -z "${NERIO_SCHEMA_REGISTRY_URL:-}" ] && [ -x "$root/scripts/schema-registry.sh" ]; then
  "$root/scripts/schema-registry.sh" status >/dev/null 2>&1 || started_registry=1
  "$root/scripts/schema-registry.sh" start >/dev/null
  # shellcheck disable=SC1091
  . "$root/build/schema-registry/env.sh"
fi

npx playwright test
