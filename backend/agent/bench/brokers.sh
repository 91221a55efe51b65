#!/usr/bin/env bash
# The brokers view, the health page and the topic list with sizes beside Kafka's own tools, on a private broker
# (its own folder and ports, so the shared one is left alone) holding 10,000 one-partition topics: GET …/brokers
# beside `kafka-log-dirs --describe`, GET …/health beside `kafka-topics --describe --under-replicated-partitions`,
# a topic page beside `kafka-log-dirs --describe --topic-list` of the same 50 topics, the tools run from the
# broker's jars; then the time of one describeTopics over every partition beside one metadata request for all
# topics. A benchmark, not a test.
#   backend/agent/bench/brokers.sh [runs]   (JAVA_HOME picks the JDK; NERIO_BENCH_TOPICS and
#                                            NERIO_BENCH_PARTITIONS change the number of topics and their partitions)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
runs="${1:-5}"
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

# Records in three topics of the first page, so that its sizes are not all zero.
for t in bench-topic-00000 bench-topic-00001 bench-topic-00002; do
  kafka_tool org.apache.kafka.tools.ProducerPerformance --topic "$t" --num-records 2000 --record-size 100 \
    --throughput -1 --producer-props "bootstrap.servers=$bootstrap" >/dev/null
done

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
page="$base/topics?page=0&size=50"
page_topics="$(curl -sf "$page" | grep -oP '"name":"\K[^"]+' | paste -sd,)"
page_size="$(curl -sf "$page" | grep -oP '"size":\K\d+(?=,"underReplicated")' | paste -sd+ | bc)"
tool_page_size="$(kafka_tool org.apache.kafka.tools.LogDirsCommand --bootstrap-server "$bootstrap" --describe \
  --topic-list "$page_topics" | grep -oP '"size":\K\d+' | paste -sd+ | bc)"
echo "first topic page (50 topics): agent $page_size bytes, kafka-log-dirs --topic-list $tool_page_size bytes"

# A few rounds first, so that the agent's figures are of compiled code, as in a console open for a while.
for _ in 1 2 3; do get "$base/brokers"; get "$base/health"; get "$page"; done
printf '\n%-40s %12s %16s\n' "median of $runs runs" "agent (ms)" "Kafka tool (ms)"
row() { printf '%-40s %12s %16s\n' "$1" "$2" "$3"; }
row "brokers view ($((topics * partitions)) partitions)" "$(time_runs get "$base/brokers")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.LogDirsCommand --bootstrap-server "$bootstrap" --describe) (log-dirs)"
row "health page" "$(time_runs get "$base/health")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --describe \
    --under-replicated-partitions) (topics)"
row "topic page with sizes (50 topics)" "$(time_runs get "$page")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.LogDirsCommand --bootstrap-server "$bootstrap" --describe \
    --topic-list "$page_topics") (log-dirs)"
row "last topic page with sizes" "$(time_runs get "$base/topics?page=$(( (topics - 1) / 50 ))&size=50")" ""
echo "(the tools' figures include their JVM start; the agent's are warm HTTP round trips with curl)"
echo
kafka_tool "$here/DescribeAll.java" "$bootstrap" "$runs"
