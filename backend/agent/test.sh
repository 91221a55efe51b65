#!/usr/bin/env bash
# The agent's suite: builds the jar and runs the JUnit tests against the real local Kafka broker. Starting it is
# a no-op when it already runs (scripts/test.sh starts it first); env.sh gives the tests its listeners.
# The schema tests need the in-memory test registry (scripts/schema-registry.sh).
# The replication tests need the three-node cluster as well, and the ACL, quota and user tests a broker with an
# authorizer: both are started here and stopped again afterwards.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

"$root/scripts/kafka.sh" start >/dev/null
# shellcheck disable=SC1091
. "$root/build/kafka/env.sh"
# The test schema registry is stopped again only when this script started it.
registry_started=
"$root/scripts/schema-registry.sh" status >/dev/null || registry_started=1
"$root/scripts/schema-registry.sh" start >/dev/null
# shellcheck disable=SC1091
. "$root/build/schema-registry/env.sh"
cleanup() {
  "$root/scripts/kafka.sh" stop-cluster >/dev/null 2>&1
  "$root/scripts/kafka.sh" stop-secure >/dev/null 2>&1
  [ -z "$registry_started" ] || "$root/scripts/schema-registry.sh" stop >/dev/null 2>&1
}
trap cleanup EXIT
"$root/scripts/kafka.sh" start-cluster
# shellcheck disable=SC1091
. "$root/build/kafka-cluster/env.sh"
"$root/scripts/kafka.sh" start-secure
# shellcheck disable=SC1091
. "$root/build/kafka-secure/env.sh"
mvn -B -ntp -Dstyle.color=never -f "$here/pom.xml" verify
"$here/publish-jar.sh"
