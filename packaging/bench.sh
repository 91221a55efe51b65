#!/usr/bin/env bash
# Figures of the package beside the developer build, in interleaved runs (medians); nothing is asserted, and the
# test suites never call it.
#   agent:  start of the agent to its first 2xx health answer, its first cluster overview, and its first and second
#           browse of 500 records against the local broker: the plain jar on the system's JDK beside the packaged
#           agent on its bundled runtime with the class-data archive;
#   launch: exec to a settled cluster list with one saved connection, and the window's process-tree memory (PSS,
#           USS and private dirty pages, in total and per process; agent excluded): the package, the developer build
#           (desktop/shell/build/nerio with the plain jar) and `chromium --app` on the same console with its agent
#           already running, with both ratios to Chromium, and an empty WebKitGTK window (MiniBrowser on
#           about:blank) for the engine's own share. Other WebKit or Chromium processes on the machine lower PSS;
#           the figures name them when there were any.
# Builds the package when it is missing; the developer build and the console build must exist. Starts the local
# broker when it is not running (with NERIO_KAFKA_BOOTSTRAP already set, the broker it names is used instead).
#   packaging/bench.sh [runs] [agent|launch]     (default 9 runs of the agent and 5 of the launch; both parts)
# To measure another build (an earlier commit, say), name its pieces: NERIO_BENCH_DEB, NERIO_BENCH_JAR (the plain
# jar) and NERIO_BENCH_SHELL (the developer build). NERIO_BENCH_STEPS=1 prints the shells' launch steps as well.
# NERIO_BENCH_BEFORE=/path/to/nerio_*.deb adds a launch row for that package, in the same interleaved rounds: the
# one fair before/after on a machine whose load changes from minute to minute.
# NERIO_BENCH_AGENT_FLAGS="-XX:..." adds an agent row: the packaged agent started with those JVM flags.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
. "$here/lib.sh"
part="${2:-all}"
deb="${NERIO_BENCH_DEB:-$(ls "$root"/build/package/nerio_*.deb 2>/dev/null | tail -1)}"
[ -n "$deb" ] || deb="$("$root/packaging/build-deb.sh" | tail -1)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
echo "package: $deb"
# Debian's JDK 17 (openjdk-17-jdk-headless, which the package build needs too), on any architecture.
export java_home="/usr/lib/jvm/java-17-openjdk-$(dpkg --print-architecture)"
export jar="${NERIO_BENCH_JAR:-$root/backend/agent/build/libs/nerio-agent.jar}"

if [ "$part" != launch ]; then
  if [ -z "${NERIO_KAFKA_BOOTSTRAP:-}" ]; then
    "$root/scripts/kafka.sh" start >/dev/null
    # shellcheck disable=SC1091
    . "$root/build/kafka/env.sh"
  fi
  export runs="${1:-9}" bootstrap="$NERIO_KAFKA_BOOTSTRAP"
  at_opt_nerio "$work/root/opt/nerio" python3 "$here/agent_start.py"
fi
if [ "$part" != agent ]; then
  export dev_shell="${NERIO_BENCH_SHELL:-$root/desktop/shell/build/nerio}" console="$root/desktop/dist/nerio-web/browser"
  [ -x "$dev_shell" ] || { echo "build the shell first: desktop/shell/test.sh (or cmake in desktop/shell/build)" >&2; exit 1; }
  # A private network: port 8090 is free for Chromium's agent, and no other agent on this machine answers.
  export runs="${1:-5}" before_root=""
  if [ -n "${NERIO_BENCH_BEFORE:-}" ]; then
    dpkg-deb -x "$NERIO_BENCH_BEFORE" "$work/before"
    before_root="$work/before/opt/nerio"
  fi
  at_opt_nerio "$work/root/opt/nerio" unshare --net python3 "$here/launch.py"
fi
