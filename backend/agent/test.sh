#!/usr/bin/env bash
# The agent's suite: builds the jar and runs the JUnit tests against a real Kafka broker. Uses the broker that
# build/kafka/env.sh describes when it is already sourced (scripts/test.sh does that), else starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [ -z "${NERIO_KAFKA_SASL_SSL_BOOTSTRAP:-}" ]; then
  "$root/scripts/kafka.sh" start >/dev/null
  # shellcheck disable=SC1091
  . "$root/build/kafka/env.sh"
fi
mvn -B -ntp -Dstyle.color=never -f "$here/pom.xml" verify
"$here/publish-jar.sh"
