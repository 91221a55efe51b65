#!/usr/bin/env bash
# A live tail of Avro records of 10 fields, decoded through the cluster's schema registry, beside the same tail of
# plain JSON records of the same content, on a private broker; and how many requests reached the registry (each
# schema id should be fetched once). A benchmark, not a test: it prints figures.
#   backend/agent/bench/schema-tail.sh [records]    (default 1,000,000; a smaller count on a loaded machine)
# Uses the test registry of scripts/schema-registry.sh (started here when it does not run, and stopped again),
# reached through a counting relay.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
records="${1:-1000000}"

"$agent_dir/build.sh" >/dev/null
kdir="$root/build/kafka-bench-schema"
port_base="${NERIO_BENCH_KAFKA_PORT_BASE:-21690}"
bootstrap="127.0.0.1:$((port_base + 2))"
work="$(mktemp -d)"
pids=()
registry_started=
bench() { "$java" -cp "$jar" "$here/SchemaDecodeBench.java" "$@"; }
kafka() { "$java" -cp "$jar" "$here/BenchKafka.java" "$@"; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "$registry_started" ] || "$root/scripts/schema-registry.sh" stop >/dev/null 2>&1
  bench_cleanup
}
trap cleanup EXIT

"$root/scripts/schema-registry.sh" status >/dev/null || registry_started=1
"$root/scripts/schema-registry.sh" start >/dev/null
# shellcheck disable=SC1091
. "${NERIO_SCHEMA_REGISTRY_DIR:-$root/build/schema-registry}/env.sh"
private_broker_start

# Started without the function, so that the pid is the JVM's and the exit trap stops it.
"$java" -cp "$jar" "$here/SchemaDecodeBench.java" relay "$NERIO_SCHEMA_REGISTRY_URL" "$work/relay.port" "$work/relay.count" &
pids+=($!)
until [ -s "$work/relay.port" ]; do sleep 0.05; done
relay="http://127.0.0.1:$(cat "$work/relay.port")"
id="$(bench register "$NERIO_SCHEMA_REGISTRY_URL" "tail-bench-$(date +%s)-$RANDOM-value")"

agent_start "$jar"
base="http://127.0.0.1:$port/api/v1"
cluster="$(curl -sf -H 'Content-Type: application/json' \
  -d "{\"name\":\"Bench\",\"bootstrapServers\":\"$bootstrap\",\"securityProtocol\":\"PLAINTEXT\",\"schemaRegistryUrl\":\"$relay\"}" \
  "$base/clusters" | grep -oP '"id":"\K[^"]+')"

echo "load average: $(cut -d" " -f1-3 /proc/loadavg); $(nproc) cores; $records records per tail; schema id $id"
# One tail: a client follows the topic's stream while the producer writes; prints "received decoded undecoded secs".
tail_of() {
  local kind="$1" topic="nerio-bench-$1-$(date +%s)-$RANDOM"
  kafka create "$bootstrap" "$topic" 6
  rm -f "$work/ready"
  "$java" -cp "$jar" "$here/SchemaDecodeBench.java" sse "$base/clusters/$cluster/topics/$topic/messages/stream" "$records" "$work/ready" >"$work/$kind.out" &
  local sse=$!
  pids+=("$sse")
  until [ -s "$work/ready" ]; do sleep 0.05; done
  bench produce "$bootstrap" "$topic" "$records" "$kind" "$id" >&2
  wait "$sse"
}
# JSON first, so that the JIT has warmed the agent's common path before the Avro tail.
tail_of json
tail_of avro
read -r jgot _ _ jsecs <"$work/json.out"
read -r agot adecoded aundecoded asecs <"$work/avro.out"
printf '%-26s %10s %10s %12s %14s\n' "" "records" "decoded" "undecoded" "rec/s"
awk -v n="$jgot" -v s="$jsecs" 'BEGIN { printf "%-26s %10d %10s %12s %14.0f\n", "plain JSON tail", n, "-", "-", (n - 1) / s }'
awk -v n="$agot" -v d="$adecoded" -v u="$aundecoded" -v s="$asecs" \
  'BEGIN { printf "%-26s %10d %10d %12d %14.0f\n", "Avro tail (decoded)", n, d, u, (n - 1) / s }'
awk -v j="$jgot" -v js="$jsecs" -v a="$agot" -v as="$asecs" \
  'BEGIN { printf "Avro rate / plain rate: %.2f (goal at least 0.50)\n", ((a - 1) / as) / ((j - 1) / js) }'
echo "requests that reached the registry: $(cat "$work/relay.count" 2>/dev/null || echo none)"
