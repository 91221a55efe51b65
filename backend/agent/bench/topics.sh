#!/usr/bin/env bash
# Topic endpoints beside Kafka's own tools, on a private broker (its own folder and ports, so the shared one is
# left alone): a cluster of 10,000 topics, the first page, a search page, page 150 and the detail of a
# 100-partition topic beside TopicCommand run from the broker's jars; then a copy of 1,000,000 records of 100
# bytes beside a `kcat -C | kcat -P` pipe, with the agent's heap sampled while it copies. A benchmark, not a test.
#   backend/agent/bench/topics.sh [runs]    (JAVA_HOME picks the JDK; kcat from Debian's kcat package;
#                                            NERIO_BENCH_TOPICS changes the number of topics)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
runs="${1:-5}"
topics="${NERIO_BENCH_TOPICS:-10000}"
records=1000000
record_bytes=100
kdir="$root/build/kafka-bench"
port_base="${NERIO_BENCH_KAFKA_PORT_BASE:-21390}"

command -v kcat >/dev/null || { echo "kcat is needed (Debian package kcat)" >&2; exit 1; }
"$agent_dir/build.sh" >/dev/null

work="$(mktemp -d)"
trap bench_cleanup EXIT

# The private broker; its jars come from the usual broker's folder when that has them.
private_broker_start
bootstrap="127.0.0.1:$((port_base + 2))"
libs="$kdir/libs"

version="$(sed -n 's:.*<kafka.version>\(.*\)</kafka.version>.*:\1:p' "$agent_dir/pom.xml")"
kafka_tool org.apache.kafka.tools.TopicCommand --version >/dev/null 2>&1 \
  || { echo "Kafka's command-line tools are missing from $libs (scripts/kafka/pom.xml brings them)" >&2; exit 1; }

echo "JDK: $("$java" -version 2>&1 | head -n 1); Kafka $version on $bootstrap (private broker)"
start="$(now_ms)"
"$java" -cp "$libs/*" "$here/MakeTopics.java" "$bootstrap" bench-topic "$topics"
kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --create --topic bench-wide \
  --partitions 100 --replication-factor 1 >/dev/null
echo "made $topics topics and one of 100 partitions in $(( $(now_ms) - start )) ms"

# The agent, with a saved connection to the private broker. The GC log gives the heap after every collection,
# without attaching to the agent while it works.
agent_start "$jar" -Xmx512m -Xlog:gc:file="$work/gc.log"
api="http://127.0.0.1:$port/api/v1"
cluster="$(curl -sf -H 'Content-Type: application/json' \
  -d "{\"name\":\"Bench\",\"bootstrapServers\":\"$bootstrap\",\"securityProtocol\":\"PLAINTEXT\"}" \
  "$api/clusters" | sed -n 's/^{"id":"\([^"]*\)".*/\1/p')"
base="$api/clusters/$cluster"
get() { curl -sf -o /dev/null "$1"; }
get "$base/topics?page=0&size=50"   # the first call makes the Admin client

printf '\n%-38s %12s %18s\n' "median of $runs runs" "agent (ms)" "TopicCommand (ms)"
row() { printf '%-38s %12s %18s\n' "$1" "$2" "$3"; }
list_tool="$(time_runs kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --list)"
row "first page (50 of $topics)" "$(time_runs get "$base/topics?page=0&size=50&includeInternal=false")" "$list_tool (--list)"
row "search page (\"topic-07\", 1,000 match)" "$(time_runs get "$base/topics?page=0&size=50&includeInternal=false&search=topic-07")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --list --topic '.*topic-07.*') (--list --topic)"
row "page 150" "$(time_runs get "$base/topics?page=150&size=50&includeInternal=false")" "$list_tool (--list)"
row "detail of a 100-partition topic" "$(time_runs get "$base/topics/bench-wide")" \
  "$(time_runs kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --describe --topic bench-wide) (--describe)"
echo "(TopicCommand's figures include its JVM start; the agent's are warm HTTP round trips with curl)"

# The copy: 1,000,000 records of 100 bytes (letters only, so kcat's line-based pipe carries them unchanged),
# three rounds of the agent's copy and the kcat pipe taking turns, each into a topic of its own; both swing
# from run to run on a small machine, so the medians are what to compare.
copy_rounds=3
topics_to_make=(copy-src)
for r in $(seq 1 "$copy_rounds"); do topics_to_make+=("copy-dst-$r" "copy-kcat-$r"); done
for t in "${topics_to_make[@]}"; do
  kafka_tool org.apache.kafka.tools.TopicCommand --bootstrap-server "$bootstrap" --create --topic "$t" \
    --partitions 1 --replication-factor 1 >/dev/null
done
kafka_tool org.apache.kafka.tools.ProducerPerformance --topic copy-src --num-records "$records" \
  --record-size "$record_bytes" --throughput -1 --producer-props bootstrap.servers="$bootstrap" acks=all \
  linger.ms=10 batch.size=262144 >/dev/null
echo
echo "copy of $records records of $record_bytes bytes (one partition), $copy_rounds rounds taking turns:"

rss_mib() { awk '/VmRSS/ { printf "%d", $2 / 1024 }' "/proc/$agent_pid/status"; }
gc_before="$(wc -l <"$work/gc.log")"
cpu_s() { awk '{ printf "%.1f", ($14 + $15) / 100 }' "/proc/$agent_pid/stat"; }
rss=()
agent_times=() kcat_times=()
TIMEFORMAT='%U %S'
for r in $(seq 1 "$copy_rounds"); do
  cpu_before="$(cpu_s)"
  start="$(now_ms)"
  id="$(curl -sf -H 'Content-Type: application/json' -d "{\"source\":\"copy-src\",\"target\":\"copy-dst-$r\"}" \
    "$base/topic-copies" | sed -n 's/^{"id":"\([^"]*\)".*/\1/p')"
  state=RUNNING
  while [ "$state" = RUNNING ]; do
    sleep 0.1
    state="$(curl -sf "$base/topic-copies/$id" | sed -n 's/.*"state":"\([A-Z]*\)".*/\1/p')"
    rss+=("$(rss_mib)")
  done
  agent_ms=$(( $(now_ms) - start ))
  agent_cpu="$(awk -v a="$(cpu_s)" -v b="$cpu_before" 'BEGIN { printf "%.1f", a - b }')"
  copied="$(curl -sf "$base/topic-copies/$id" | sed -n 's/.*"copied":\([0-9]*\).*/\1/p')"
  [ "$state" = COMPLETED ] && [ "$copied" = "$records" ] ||
    { echo "the agent's copy ended $state with $copied records" >&2; exit 1; }

  start="$(now_ms)"
  kcat_cpu="$( { time { kcat -C -b "$bootstrap" -t copy-src -o beginning -e -q | kcat -P -b "$bootstrap" -t "copy-kcat-$r"; } ; } 2>&1)"
  kcat_ms=$(( $(now_ms) - start ))
  printf '  round %d: agent %5d ms, %s s of CPU; kcat -C | kcat -P %5d ms, %s s of CPU\n' "$r" "$agent_ms" "$agent_cpu" \
    "$kcat_ms" "$(echo "$kcat_cpu" | awk '{ printf "%.1f", $1 + $2 }')"
  agent_times+=("$agent_ms") kcat_times+=("$kcat_ms")
done
agent_median="$(printf '%s\n' "${agent_times[@]}" | median)" kcat_median="$(printf '%s\n' "${kcat_times[@]}" | median)"
echo "  median: agent $agent_median ms ($(( records * 1000 / agent_median )) records/s)," \
  "kcat pipe $kcat_median ms ($(( records * 1000 / kcat_median )) records/s);" \
  "agent / kcat: $(awk -v a="$agent_median" -v k="$kcat_median" 'BEGIN { printf "%.2f", a / k }')"
# "Pause Young (Normal) (G1 Evacuation Pause) 40M->12M(64M)": the figure after the arrow is the heap kept.
tail -n +"$((gc_before + 1))" "$work/gc.log" | sed -n 's/.* [0-9]*M->\([0-9]*\)M(\([0-9]*\)M).*/\1 \2/p' >"$work/heap"
if [ -s "$work/heap" ]; then
  echo "  agent heap after each of its $(wc -l <"$work/heap") collections while copying:" \
    "$(sort -n "$work/heap" | head -n 1 | cut -d' ' -f1)..$(sort -n "$work/heap" | tail -n 1 | cut -d' ' -f1) MiB" \
    "(heap size up to $(sort -k2 -n "$work/heap" | tail -n 1 | cut -d' ' -f2) MiB, -Xmx512m)"
fi
sorted=($(printf '%s\n' "${rss[@]}" | sort -n))
echo "  agent resident memory while copying: ${sorted[0]}..${sorted[$((${#sorted[@]} - 1))]} MiB"
