#!/usr/bin/env bash
# Builds what is missing (agent, console, shell) and opens the Nerio window, with a local single-node Kafka
# broker as the default cluster.
#
#   scripts/run.sh          the console built into the executable
#   scripts/run.sh --dev    the console from its development server (start `npm start` in desktop/ first)
#
# Arguments are passed to the shell (desktop/shell/build/nerio --help lists them). The broker is stopped when
# the window closes, unless it was running before.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
. scripts/lib/common.sh

# The window needs a graphical session; say so before spending minutes on builds.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  log "no display: Nerio opens a desktop window, but neither DISPLAY nor WAYLAND_DISPLAY is set."
  log "Run this from a graphical session (or over 'ssh -X'); on a headless machine use: xvfb-run -a scripts/run.sh"
  exit 1
fi

ensure_apt_packages "$root" || { log "could not install the Debian packages"; exit 1; }

# Agent: its build script is idempotent and quiet.
if [ -x backend/agent/build.sh ]; then
  backend/agent/build.sh || { log "the agent did not build"; exit 1; }
else
  log "backend/agent/build.sh is missing; the window will report that the agent is missing"
fi

# Console: built when its production build is missing or older than its sources.
console_build=desktop/dist/nerio-web/browser/index.html
if [ ! -f "$console_build" ] || [ -n "$(find desktop/src desktop/public desktop/angular.json desktop/package-lock.json \
      -newer "$console_build" -print -quit 2>/dev/null)" ]; then
  log "building the console"
  (
    cd desktop
    stamp=node_modules/.nerio-lock.sha256
    want="$(sha256sum package-lock.json | cut -d' ' -f1)"
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
      npm ci --no-audit --no-fund --loglevel=error
      echo "$want" >"$stamp"
    fi
    npx ng build --progress=false
  ) || { log "the console did not build"; exit 1; }
fi

# Shell: incremental; the embedded console table is regenerated when the console build changed.
build_log="$(mktemp)"
started_kafka=
# Also runs when Ctrl+C ends the window (the shell and its agent get the interrupt themselves).
cleanup() {
  rm -f "$build_log"
  if [ -n "$started_kafka" ]; then
    scripts/kafka.sh stop >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT
if { [ -f desktop/shell/build/build.ninja ] || [ -f desktop/shell/build/Makefile ] ||
     cmake -S desktop/shell -B desktop/shell/build -G Ninja; } >"$build_log" 2>&1 &&
   cmake --build desktop/shell/build --target nerio >>"$build_log" 2>&1; then
  :
else
  tail -n 40 "$build_log" >&2
  log "the shell did not build"
  exit 1
fi

# Local Kafka as the agent's default cluster.
if [ -x scripts/kafka.sh ]; then
  scripts/kafka.sh status >/dev/null 2>&1 || started_kafka=1
  scripts/kafka.sh start >/dev/null || { log "the local Kafka broker did not start"; exit 1; }
  # shellcheck disable=SC1091
  . build/kafka/env.sh
  export NERIO_AGENT_DEFAULT_CLUSTER="$NERIO_KAFKA_BOOTSTRAP"
  log "local Kafka on $NERIO_KAFKA_BOOTSTRAP"
else
  log "scripts/kafka.sh is missing; starting without a local Kafka broker"
fi

# The agent trusts only the shell's own pages; with --dev the window loads the console from the dev server,
# whose origin the agent (started by the shell, with this environment) must then be told.
for arg in "$@"; do
  if [ "$arg" = "--dev" ]; then
    export NERIO_AGENT_ALLOWED_ORIGINS="http://localhost:4200"
  fi
done

status=0
desktop/shell/build/nerio "$@" || status=$?
exit "$status"
