#!/usr/bin/env bash
# Consumer groups at scale: the agent's group list page, a search page, a group detail and a topic's consumers
# tab, beside Kafka's own consumer-groups tool describing every group, first with 1,000 groups on 100 topics,
# then with 10,000. The groups are made by committing offsets through the Admin client. A benchmark, not a test.
#   backend/agent/bench/groups.sh [runs]    (JAVA_HOME picks the JDK)
# It runs on a private broker (build/kafka-bench-groups, ports from NERIO_BENCH_KAFKA_PORT_BASE, default 21490),
# so the 10,000 groups never reach a broker others use; the broker and its data go when the script ends.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
runs="${1:-7}"

TOPICS=100
PARTITIONS=4
RECORDS=250
FIRST_GROUPS=1000
ALL_GROUPS=10000
PAGE_SIZE=50

kdir="$root/build/kafka-bench-groups"
port_base="${NERIO_BENCH_KAFKA_PORT_BASE:-21490}"

"$agent_dir/build.sh"
work="$(mktemp -d)"
trap bench_cleanup EXIT
private_broker_start
# shellcheck disable=SC1091
. "$kdir/env.sh"
libs="$kdir/libs"

# The seeding program and the tool log errors only (a producer's retries while new topics get leaders are not).
cat >"$work/log4j2.properties" <<'LOG'
rootLogger.level = error
rootLogger.appenderRef.stderr.ref = STDERR
appender.stderr.type = Console
appender.stderr.name = STDERR
appender.stderr.target = SYSTEM_ERR
appender.stderr.layout.type = PatternLayout
appender.stderr.layout.pattern = %p %m%n
LOG
kafka_java=("$java" -cp "$libs/*" -Dlog4j2.configurationFile="$work/log4j2.properties")
"${kafka_java[@]}" org.apache.kafka.tools.consumer.group.ConsumerGroupCommand --version >/dev/null 2>&1 \
  || { echo "Kafka's consumer-groups tool is missing from $libs (scripts/kafka/pom.xml brings it)" >&2; exit 1; }

prefix="bench-$(date +%s)"
seed() { "${kafka_java[@]}" "$here/GroupsSeed.java" "$@"; }
urlencode() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n' | sed 's/../%&/g'; }

# The agent, with the broker as its one cluster.
NERIO_AGENT_DEFAULT_CLUSTER="$NERIO_KAFKA_BOOTSTRAP" agent_start "$agent_dir/build/libs/nerio-agent.jar"
base="http://127.0.0.1:$port/api/v1"
cluster="$(curl -sf "$base/clusters" | grep -o '"id":"[^"]*"' | head -n 1 | cut -d'"' -f4)"
api="$base/clusters/$cluster"

# Median wall time of an agent request in ms, after one warm-up; fails on an answer other than 2xx.
agent_ms() {
  local url="$1" times=()
  curl -sf -o /dev/null "$url"
  for _ in $(seq 1 "$runs"); do
    times+=("$(curl -sf -o /dev/null -w '%{time_total}' "$url")")
  done
  printf '%s\n' "${times[@]}" | median | awk '{ printf "%.0f", $1 * 1000 }'
}

tool_ms() {
  local started
  started="$(now_ms)"
  "${kafka_java[@]}" org.apache.kafka.tools.consumer.group.ConsumerGroupCommand --bootstrap-server "$NERIO_KAFKA_BOOTSTRAP" \
    --describe --all-groups >"$work/describe.txt" 2>"$work/describe.err" || { cat "$work/describe.err" >&2; exit 1; }
  echo $(( $(now_ms) - started ))
}

measure() {
  local groups="$1" list search detail consumers tool rows total
  list="$(agent_ms "$api/consumer-groups?page=0&size=$PAGE_SIZE")"
  search="$(agent_ms "$api/consumer-groups?page=0&size=$PAGE_SIZE&search=$(urlencode "$prefix-g0012")")"
  detail="$(agent_ms "$api/consumer-groups/$(urlencode "$prefix-g00042")")"
  consumers="$(agent_ms "$api/topics/$(urlencode "$prefix-t007")/consumer-groups")"
  total="$(curl -sf "$api/consumer-groups?size=1" | grep -o '"totalElements":[0-9]*' | cut -d: -f2)"
  tool="$(tool_ms)"
  rows="$(grep -c "^$prefix-g" "$work/describe.txt" || true)"
  printf '%-8s %-44s %8s ms\n' "$groups" "agent: list page 1 ($PAGE_SIZE of $total groups)" "$list"
  printf '%-8s %-44s %8s ms\n' "$groups" "agent: search page (\"…-g0012\")" "$search"
  printf '%-8s %-44s %8s ms\n' "$groups" "agent: group detail ($PARTITIONS partitions)" "$detail"
  printf '%-8s %-44s %8s ms\n' "$groups" "agent: topic consumers tab" "$consumers"
  printf '%-8s %-44s %8s ms  (%s offset rows)\n' "$groups" "kafka-consumer-groups --describe --all-groups" "$tool" "$rows"
  printf '%-8s %-44s %8s x\n' "$groups" "list page speed-up over the tool" "$(( tool / (list > 0 ? list : 1) ))"
}

echo "JDK: $("$java" -version 2>&1 | head -n 1); agent requests: median of $runs after a warm-up; the tool: one run"
echo "seeding $TOPICS topics of $PARTITIONS partitions with $RECORDS records each, and $FIRST_GROUPS groups…"
seed topics "$prefix" "$TOPICS" "$PARTITIONS" "$RECORDS"
seed groups "$prefix" 0 "$FIRST_GROUPS" "$TOPICS" "$PARTITIONS"
printf '%-8s %-44s %11s\n' "groups" "what" "time"
measure "$FIRST_GROUPS"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "seeding up to $ALL_GROUPS groups…"
seed groups "$prefix" "$FIRST_GROUPS" "$ALL_GROUPS" "$TOPICS" "$PARTITIONS"
measure "$ALL_GROUPS"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "agent memory after the run: $(awk '/VmRSS/ { printf "%.0f MiB resident", $2 / 1024 }' "/proc/$agent_pid/status")"
