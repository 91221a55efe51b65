#!/usr/bin/env bash
# The message endpoints beside kcat, in one run on one 6-partition topic of a private broker. A benchmark, not
# a test; it prints figures and checks that no record was lost.
#   backend/agent/bench/messages.sh [tail-records] [tail-record-bytes]   (defaults 1000000 and 100)
# Figures: browse of 500 records of 1 KB (first request, then the median of 15 after 40 warm-up requests) beside
# `kcat -C -e -c 500`; produce round trip of one record; live-tail records/s to an event-stream client beside kcat
# reading the same records while a producer writes them; the agent's heap during the tail.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
tail_records="${1:-1000000}"
tail_bytes="${2:-100}"
runs=15
warmup=40

command -v kcat >/dev/null || { echo "kcat is needed (Debian package kcat)" >&2; exit 1; }
"$agent_dir/build.sh"
kdir="$root/build/kafka-bench-messages"
port_base="${NERIO_BENCH_KAFKA_PORT_BASE:-21590}"
bootstrap="127.0.0.1:$((port_base + 2))"

work="$(mktemp -d)"
topic="nerio-bench-$(date +%s)-$RANDOM"
pids=()
helper() { "$java" -cp "$jar" "$here/BenchKafka.java" "$@"; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  bench_cleanup
}
trap cleanup EXIT

# A private broker (its own folder and ports), so that a million records do not slow the shared one down; its
# jars come from the usual broker's folder when that has them.
private_broker_start

agent_start "$jar"
base="http://127.0.0.1:$port/api/v1"
cluster="$(curl -sf -H 'Content-Type: application/json' -d "{\"name\":\"Bench\",\"bootstrapServers\":\"$bootstrap\",\"securityProtocol\":\"PLAINTEXT\"}" \
  "$base/clusters" | grep -oP '"id":"\K[^"]+')"
messages="$base/clusters/$cluster/topics/$topic/messages"

helper create "$bootstrap" "$topic" 6
echo "load average: $(cut -d" " -f1-3 /proc/loadavg); $(nproc) cores"
echo "topic $topic: 6 partitions; JDK $("$java" -version 2>&1 | head -n 1); $(kcat -V 2>&1 | head -n 1)"
echo
echo "== Browse: 500 records of 1 KB from the earliest offsets (of 3,000 in the topic) =="
helper produce "$bootstrap" "$topic" 3000 1024 >/dev/null
browse() { curl -s -o "$work/browse.json" -w '%{time_total}\n' "$messages?position=EARLIEST&limit=500" | awk '{ printf "%.1f\n", $1 * 1000 }'; }
cold="$(browse)"
count="$(grep -o '"offset":' "$work/browse.json" | wc -l)"
[ "$count" = 500 ] || { echo "the browse answered $count records, not 500" >&2; exit 1; }
# Warm: after enough requests for the JIT to have compiled the read path.
for _ in $(seq 1 "$warmup"); do browse >/dev/null; done
warm_times="$(for _ in $(seq 1 "$runs"); do browse; done)"
warm="$(echo "$warm_times" | median)"
kcat_times="$(for _ in $(seq 1 "$runs"); do
  s=$(date +%s%N); kcat -C -q -b "$bootstrap" -t "$topic" -o beginning -e -c 500 >/dev/null; e=$(date +%s%N)
  awk -v d=$(( e - s )) 'BEGIN { printf "%.1f\n", d / 1e6 }'
done)"
kcat_first="$(echo "$kcat_times" | head -n 1)"
kcat_warm="$(echo "$kcat_times" | median)"
printf '%-28s %10s %10s %10s\n' "" "first ms" "median ms" "best ms"
printf '%-28s %10s %10s %10s\n' "agent (curl)" "$cold" "$warm" "$(echo "$warm_times" | least)"
printf '%-28s %10s %10s %10s\n' "kcat -C -e -c 500" "$kcat_first" "$kcat_warm" "$(echo "$kcat_times" | least)"
awk -v a="$warm" -v k="$kcat_warm" -v b="$(echo "$kcat_times" | least)" \
  'BEGIN { printf "agent warm median / kcat median: %.2f, / kcat best: %.2f (goal at most 1.20)\n", a / k, a / b }'

echo
echo "== Produce: one record, round trip through the agent (acks=all, idempotent) =="
produce_one() {
  curl -s -o /dev/null -w '%{time_total}\n' -H 'Content-Type: application/json' \
    -d '{"key":null,"keyEncoding":"NULL","value":"bench","valueEncoding":"STRING","partition":null,"headers":[]}' "$messages" \
    | awk '{ printf "%.1f\n", $1 * 1000 }'
}
produce_first="$(produce_one)"
for _ in $(seq 1 "$warmup"); do produce_one >/dev/null; done
produce_warm="$(for _ in $(seq 1 "$runs"); do produce_one; done | median)"
kcat_produce="$(for _ in $(seq 1 "$runs"); do
  s=$(date +%s%N); echo bench | kcat -P -q -b "$bootstrap" -t "$topic" -X acks=all; e=$(date +%s%N)
  awk -v d=$(( e - s )) 'BEGIN { printf "%.1f\n", d / 1e6 }'
done | median)"
echo "agent: first $produce_first ms, warm median $produce_warm ms; kcat -P (a process per record): median $kcat_produce ms"

echo
printf '== Live tail: %s records of %s B written while the agent and kcat follow the topic ==\n' "$tail_records" "$tail_bytes"
"$jcmd" "$agent_pid" GC.run >/dev/null
heap_before="$("$jcmd" "$agent_pid" GC.heap_info | grep -oP 'used \K\d+K' | head -n 1)"
rm -f "$work/ready"
helper sse "$messages/stream" "$tail_records" "$work/ready" >"$work/sse.out" &
pids+=($!)
sse_pid=$!
deadline=$(( $(now_ms) + 20000 ))
until [ -s "$work/ready" ]; do
  [ "$(now_ms)" -lt "$deadline" ] || { echo "the live tail did not start" >&2; cat "$work/agent.log" >&2; exit 1; }
  sleep 0.05
done
start_ms="$(now_ms)"
( kcat -C -q -b "$bootstrap" -t "$topic" -o "s@$start_ms" -c "$tail_records" -f '%p %o\n' \
    | helper lines "$tail_records" >"$work/kcat.out"
  now_ms >"$work/kcat.done" ) &
pids+=($!)
kcat_pid=$!
"$jstat" -gc "$agent_pid" 500 >"$work/heap.log" &
pids+=($!)
jstat_pid=$!
helper produce "$bootstrap" "$topic" "$tail_records" "$tail_bytes"
wait "$sse_pid"
agent_done="$(now_ms)"
wait "$kcat_pid"
kcat_done="$(cat "$work/kcat.done")"
kill "$jstat_pid" 2>/dev/null || true
read -r got bad secs <"$work/sse.out"
read -r kgot kbad ksecs <"$work/kcat.out"
printf '%-22s %10s %12s %18s %18s\n' "" "records" "out of order" "first→last rec/s" "overall rec/s"
row() { awk -v l="$1" -v n="$2" -v b="$3" -v t="$4" -v s="$start_ms" -v d="$5" \
  'BEGIN { printf "%-22s %10d %12d %18.0f %18.0f\n", l, n, b, (t > 0 ? (n - 1) / t : 0), n / ((d - s) / 1000) }'; }
row "agent event stream" "$got" "$bad" "$secs" "$agent_done"
row "kcat -C" "$kgot" "$kbad" "$ksecs" "$kcat_done"
echo "(first→last: from the first record received to the last; overall: from the producer's start to the last)"
[ "$got" = "$tail_records" ] && [ "$bad" = 0 ] && echo "none lost: every record arrived once, in order per partition" \
  || echo "RECORDS LOST OR REORDERED: $got of $tail_records arrived, $bad out of order"
"$jcmd" "$agent_pid" GC.run >/dev/null
heap_after="$("$jcmd" "$agent_pid" GC.heap_info | grep -oP 'used \K\d+K' | head -n 1)"
heap_summary "$work/heap.log" "the tail"
echo "heap after a full GC: ${heap_before} before the tail, ${heap_after} after it"
