#!/usr/bin/env bash
# ACL endpoints beside Kafka's own kafka-acls tool (AclCommand, run from the broker's jars), on a private broker
# with KRaft's authorizer (its own folder and ports, so the one the tests use is left alone): 10,000 bindings,
# then a page filtered by principal, a MATCH page for one topic and "check access", each beside
# `kafka-acls --list` for the same filter. A benchmark, not a test; goals: a filtered page under 1 s, a check
# under 100 ms.
#   backend/agent/bench/acls.sh [runs]    (JAVA_HOME picks the JDK; NERIO_BENCH_ACLS changes the number of bindings)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
runs="${1:-5}"
count="${NERIO_BENCH_ACLS:-10000}"
sdir="$root/build/kafka-bench-acls"
secure_base="${NERIO_BENCH_KAFKA_PORT_BASE:-21690}"
libs="$root/build/kafka/libs"

secure() { NERIO_KAFKA_SECURE_DIR="$sdir" NERIO_KAFKA_SECURE_PORT_BASE="$secure_base" "$root/scripts/kafka.sh" "$@"; }

"$agent_dir/build.sh" >/dev/null
work="$(mktemp -d)"
chmod 700 "$work"
cleanup() {
  [ -n "$agent_pid" ] && kill -9 "$agent_pid" 2>/dev/null
  secure stop-secure >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

secure start-secure >/dev/null
# shellcheck disable=SC1091
. "$sdir/env.sh"
bootstrap="$NERIO_KAFKA_SECURE_BOOTSTRAP"

cat >"$work/log4j2.properties" <<LOG
rootLogger.level = WARN
LOG
# The super user's login for Kafka's tool, in a file only this user can read.
cat >"$work/admin.properties" <<PROPS
security.protocol=SASL_PLAINTEXT
sasl.mechanism=SCRAM-SHA-256
sasl.jaas.config=org.apache.kafka.common.security.scram.ScramLoginModule required username="$NERIO_KAFKA_SECURE_ADMIN" password="$NERIO_KAFKA_SECURE_ADMIN_PASSWORD";
PROPS
kafka_acls() {
  "$java" -Xms64m -Dlog4j2.configurationFile="$work/log4j2.properties" -cp "$libs/*" org.apache.kafka.tools.AclCommand \
    --bootstrap-server "$bootstrap" --command-config "$work/admin.properties" "$@"
}

# Median wall time of a command over the runs, in ms.
time_runs() {
  local times=() start
  for _ in $(seq 1 "$runs"); do
    start="$(now_ms)"
    "$@" >/dev/null
    times+=($(( $(now_ms) - start )))
  done
  printf '%s\n' "${times[@]}" | median
}

echo "JDK: $("$java" -version 2>&1 | head -n 1); Kafka $(sed -n 's:.*<kafka.version>\(.*\)</kafka.version>.*:\1:p' \
  "$root/scripts/kafka/pom.xml") with StandardAuthorizer on $bootstrap (private broker)"
start="$(now_ms)"
"$java" -cp "$libs/*" "$here/MakeAcls.java" "$bootstrap" "$count"
echo "made $count ACL bindings in $(( $(now_ms) - start )) ms"

agent_start "$jar" -Xmx512m
api="http://127.0.0.1:$port/api/v1"
(
  umask 077
  printf '{"name":"Bench ACLs","bootstrapServers":"%s","securityProtocol":"SASL_PLAINTEXT","saslMechanism":"SCRAM_SHA_256","saslUsername":"%s","saslPassword":"%s"}' \
    "$bootstrap" "$NERIO_KAFKA_SECURE_ADMIN" "$NERIO_KAFKA_SECURE_ADMIN_PASSWORD" >"$work/cluster.json"
)
cluster="$(curl -sf -H 'Content-Type: application/json' --data-binary @"$work/cluster.json" "$api/clusters" \
  | sed -n 's/^{"id":"\([^"]*\)".*/\1/p')"
[ -n "$cluster" ] || { echo "the agent did not save the cluster" >&2; exit 1; }
base="$api/clusters/$cluster"
get() { curl -sf -o /dev/null "$1"; }
get "$base/acls?size=1"   # the first call makes the Admin client

total="$(curl -sf "$base/acls?size=1" | grep -o '"totalElements":[0-9]*' | cut -d: -f2)"
echo "the agent lists $total bindings"
printf '\n%-44s %12s %22s\n' "median of $runs runs" "agent (ms)" "kafka-acls (ms)"
row() { printf '%-44s %12s %22s\n' "$1" "$2" "$3"; }
row "page filtered by principal (User:svc-042)" \
  "$(time_runs get "$base/acls?principal=User:svc-042&page=0&size=50")" \
  "$(time_runs kafka_acls --list --principal User:svc-042)"
row "MATCH page for topic team-04-orders" \
  "$(time_runs get "$base/acls?resourceType=TOPIC&patternType=MATCH&resourceName=team-04-orders&page=0&size=50")" \
  "$(time_runs kafka_acls --list --topic team-04-orders --resource-pattern-type match)"
row "whole list, first page" "$(time_runs get "$base/acls?page=0&size=50")" "$(time_runs kafka_acls --list)"
row "check access (User:svc-040 READ team-04-x)" \
  "$(time_runs get "$base/acls/check?principal=User:svc-040&operation=READ&resourceType=TOPIC&resourceName=team-04-x")" \
  "(no equivalent)"
