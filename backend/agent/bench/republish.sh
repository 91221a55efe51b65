#!/usr/bin/env bash
# Republish by query beside the topic copy, in one run on a private broker (its own folder and ports). A benchmark,
# not a test.
#   backend/agent/bench/republish.sh [records] [rounds]   (defaults 1000000 and 2)
# [records] records of 100 B in 6 partitions are sent again by a query matching every record into a topic of their
# own, and copied by the topic copy into another; the two take turns for [rounds] rounds. Both read with the
# agent's consumer and write with an idempotent, all-replicas producer; the figures are records/s by wall time and
# by the agent's CPU time, with the agent's heap sampled during the runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
records="${1:-1000000}"
rounds="${2:-2}"

needs jq curl
bench_private_start republish 22170
base="$api/clusters/$cluster"
source="bench-source"

echo "load average: $(cut -d" " -f1-3 /proc/loadavg); $(nproc) cores; JDK $("$java" -version 2>&1 | head -n 1)"
bench_kafka create "$bootstrap" "$source" 6
bench_kafka produce "$bootstrap" "$source" "$records" 100


# Starts a job with POST $1 and body $2, then polls $3/{id} until it ends; prints "ms cpu-ms state count" where
# count is the job's field $4.
job() {
  local start cpu id state
  start="$(now_ms)"
  cpu="$(agent_cpu_ms)"
  id="$(curl -sf -H 'Content-Type: application/json' -d "$2" "$1" | jq -r .id)"
  [ -n "$id" ] && [ "$id" != null ] || { echo "the job did not start: POST $1 $2" >&2; exit 1; }
  while state="$(curl -sf "$3/$id" | jq -r .state)" && [ "$state" = RUNNING ]; do sleep 0.1; done
  echo "$(( $(now_ms) - start )) $(( $(agent_cpu_ms) - cpu )) $state $(curl -sf "$3/$id" | jq -r ".$4")"
}
republish() { job "$base/topics/$source/messages/republish" "{\"query\":{},\"target\":\"$1\"}" "$base/record-jobs" sent; }
copy() { job "$base/topic-copies" "{\"source\":\"$source\",\"target\":\"$1\"}" "$base/topic-copies" copied; }

# Both paths warm up on a small topic first, as they would in a session that has worked before.
bench_kafka create "$bootstrap" bench-warm 6
bench_kafka create "$bootstrap" bench-warm-republish 6
bench_kafka create "$bootstrap" bench-warm-copy 6
bench_kafka produce "$bootstrap" bench-warm 100000 100 >/dev/null
job "$base/topics/bench-warm/messages/republish" '{"query":{},"target":"bench-warm-republish"}' "$base/record-jobs" sent >/dev/null
job "$base/topic-copies" '{"source":"bench-warm","target":"bench-warm-copy"}' "$base/topic-copies" copied >/dev/null

echo
printf '== %s records of 100 B in 6 partitions, %s rounds taking turns ==\n' "$records" "$rounds"
"$jcmd" "$agent_pid" GC.run >/dev/null
"$jstat" -gc "$agent_pid" 500 >"$work/heap.log" &
pids+=($!)
jstat_pid=$!
printf '%-32s %8s %8s %10s %12s %16s\n' "" "ms" "CPU ms" "records" "records/s" "records/CPU-s"
row() { printf '%-32s %8s %8s %10s %12s %16s\n' "$1" "$2" "$3" "$4" "$(rate "$4" "$2")" "$(rate "$4" "$3")"; }
for r in $(seq 1 "$rounds"); do
  bench_kafka create "$bootstrap" "bench-republish-$r" 6
  bench_kafka create "$bootstrap" "bench-copy-$r" 6
  read -r ms cpu state sent < <(republish "bench-republish-$r")
  [ "$state" = COMPLETED ] && [ "$sent" = "$records" ] || { echo "republish ended $state with $sent records" >&2; exit 1; }
  row "republish by query, round $r" "$ms" "$cpu" "$sent"
  echo "$ms $cpu" >>"$work/republish.times"
  read -r ms cpu state copied < <(copy "bench-copy-$r")
  [ "$state" = COMPLETED ] && [ "$copied" = "$records" ] || { echo "copy ended $state with $copied records" >&2; exit 1; }
  row "topic copy, round $r" "$ms" "$cpu" "$copied"
  echo "$ms $cpu" >>"$work/copy.times"
done
kill "$jstat_pid" 2>/dev/null || true
best() { awk '{ print $1 }' "$1" | least; }
best_cpu() { awk '{ print $2 }' "$1" | least; }
echo
row "republish by query (best)" "$(best "$work/republish.times")" "$(best_cpu "$work/republish.times")" "$records"
row "topic copy (best)" "$(best "$work/copy.times")" "$(best_cpu "$work/copy.times")" "$records"
awk -v r="$(best "$work/republish.times")" -v c="$(best "$work/copy.times")" \
  'BEGIN { printf "republish / copy speed: %.2f× by wall time\n", c / r }'
heap_summary "$work/heap.log" "the runs"
echo "load average at the end: $(cut -d" " -f1-3 /proc/loadavg)"
