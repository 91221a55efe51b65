#!/usr/bin/env bash
# The agent's suite: builds the jar and runs the JUnit tests against the real local Kafka broker. Starting it is
# a no-op when it already runs (scripts/test.sh starts it first); env.sh gives the tests its listeners.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

"$root/scripts/kafka.sh" start >/dev/null
# shellcheck disable=SC1091
. "$root/build/kafka/env.sh"
mvn -B -ntp -Dstyle.color=never -f "$here/pom.xml" verify
"$here/publish-jar.sh"
