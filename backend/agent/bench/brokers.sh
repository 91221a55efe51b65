#!/usr/bin/env bash
# The brokers view and the health page beside Kafka's own tools, on a private broker (its own folder and ports,
# so the shared one is left alone) holding 10,000 one-partition topics: GET …/brokers beside
# `kafka-log-dirs --describe`, GET …/health beside `kafka-topics --describe --under-replicated-partitions`, both
# tools run from the broker's jars, and the time of one describeTopics over every partition. A benchmark, not
# a test.
#   backend/agent/bench/brokers.sh [runs]   (JAVA_HOME picks the JDK; NERIO_BENCH_TOPICS and
#                                            NERIO_BENCH_PARTITIONS change the number of topics and their partitions)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
agent_dir="$(cd "$here/.." && pwd)"
root="$(cd "$agent_dir/../.." && pwd)"
. "$here/common.sh"
runs="${1:-5}"
java="${JAVA_HOME:+$JAVA_HOME/bin/}java"
jar="$agent_dir/build/libs/nerio-agent.jar"
topics="${NERIO_BENCH_TOPICS:-10000}"
partitions="${NERIO_BENCH_PARTITIONS:-1}"
kdir="$root/build/kafka-bench-brokers"
port_base="${NERIO_BENCH_KAFKA_PORT_BASE:-21490}"

"$agent_dir/build.sh" >/dev/null
work="$(mktemp -d)"
trap bench_cleanup EXIT
private_broker_start
bootstrap="127.0.0.1:$((port_base + 2))"
libs="$kdir/libs"
kafka_tool org.apache.kafka.tools.LogDirsCommand --version >/dev/null 2>&1 \
  || { echo "Kafka's command-line tools are missing from $libs (scripts/kafka/pom.xml brings them)" >&2; exit 1; }

echo "JDK: $("$java" -version 2>&1 | head -n 1); private broker on $bootstrap"
start="$(now_ms)"
"$java" -cp "$libs/*" "$here/MakeTopics.java" "$bootstrap" bench-topic "$topics" "$partitions"
echo "made $topics topics of $partitions partition(s) in $(( $(now_ms) - start )) ms"

agent_start "$jar" -Xmx512m
api="http://127.0.0.1:$port/api/v1"
cluster="$(curl -sf -H 'Content-Type: application/json' \
  -d "{\"name\":\"Bench\",\"bootstrapServers\":\"$bootstrap\",\"securityProtocol\":\"PLAINTEXT\"}" \
  "$api/clusters" | sed -n 's/^{"id":"\([^"]*\)".*/\1/p')"
base="$api/clusters/$cluster"
get() { curl -sf -o /dev/null "$1"; }
get "$base/brokers"   # the first call makes the Admin client

# The same answers: the log folder's size, and the partitions at risk (none on a healthy broker).
agent_size="$(curl -sf "$base/brokers" | grep -oP '"totals":\{"size":\K\d+')"
tool_size="$(kafka_tool org.apache.kafka.tools.LogDirsCommand --bootstrap-server "$bootstrap" --describe \
  | grep -oP '"size":\K\d+' | paste -sd+ | bc)"
agent_under="$(curl -sf "$base/health" | grep -oP '"counts":\{"underReplicated":\K\d+')"
tool_under="$(kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --describe \
  --under-replicated-partitions | grep -c 'Partition:' || true)"
echo "bytes on disk: agent $agent_size, kafka-log-dirs $tool_size; under-replicated: agent $agent_under, kafka-topics $tool_under"

printf '\n%-40s %12s %16s\n' "median of $runs runs" "agent (ms)" "Kafka tool (ms)"
row() { printf '%-40s %12s %16s\n' "$1" "$2" "$3"; }
row "brokers view ($((topics * partitions)) partitions)" "$(time_runs get "$base/brokers")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.LogDirsCommand --bootstrap-server "$bootstrap" --describe) (log-dirs)"
row "health page" "$(time_runs get "$base/health")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --describe \
    --under-replicated-partitions) (topics)"
row "first topic page" "$(time_runs get "$base/topics?page=0&size=50")" ""
echo "(the tools' figures include their JVM start; the agent's are warm HTTP round trips with curl)"
