#!/usr/bin/env bash
# Importing a file beside kcat, in one run on a private broker (its own folder and ports). A benchmark, not a test.
#   backend/agent/bench/import.sh [records] [rounds]   (default 1000000 records, 3 rounds)
# Figures, for [records] records of 100 B into topics of 6 partitions:
#   - the agent's import of an NDJSON file (one exported record a line) and of the plain file (?lines=values),
#     each sent by `curl -T`, beside `kcat -P -l` of the plain file: records/s by wall time and by CPU time. The
#     three take turns, each into a fresh topic, for [rounds] rounds, so that all three meet the same load of a
#     shared machine; each round is printed, then the medians;
#   - the agent's heap: after a full collection before and after the imports, and sampled during them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
records="${1:-1000000}"
rounds="${2:-3}"

needs kcat curl
bench_private_start import 21990

echo "load average: $(cut -d" " -f1-3 /proc/loadavg); $(nproc) cores; JDK $("$java" -version 2>&1 | head -n 1); kcat $(kcat -V 2>&1 | grep -oP 'Version \K[^ ]+') (librdkafka $(kcat -V 2>&1 | grep -oP 'librdkafka \K[0-9.]+'))"

# The same 100-byte values in both files: the plain one for kcat and ?lines=values, the NDJSON one as the export
# writes records (without the fields an import ignores).
awk -v n="$records" 'BEGIN { for (i = 1; i <= n; i++) printf "record-%093d\n", i }' >"$work/values.txt"
awk '{ printf "{\"key\":null,\"keyEncoding\":\"NULL\",\"value\":\"%s\",\"valueEncoding\":\"STRING\",\"headers\":[]}\n", $0 }' \
  "$work/values.txt" >"$work/records.ndjson"
echo "files: $(wc -l <"$work/values.txt") lines; plain $(( $(stat -c %s "$work/values.txt") / 1048576 )) MiB, NDJSON $(( $(stat -c %s "$work/records.ndjson") / 1048576 )) MiB"

# The records a topic holds: the sum of its partitions' end offsets.
held() { kafka_tool org.apache.kafka.tools.GetOffsetShell --bootstrap-server "$bootstrap" --topic "$1" | awk -F: '{ n += $3 } END { print n }'; }
# The agent's used heap after a full collection, in MiB.
heap_after_gc() {
  "$jcmd" "$agent_pid" GC.run >/dev/null
  "$jstat" -gc "$agent_pid" | awk 'NR == 2 { printf "%.1f", ($3 + $4 + $6 + $8) / 1024 }'
}
import_url() { echo "$api/clusters/$cluster/topics/$1/messages/import${2:-}"; }
# Uploads a file to the import endpoint as curl streams it; the answer in $work/timed.out.
upload() { echo "curl -sS -X POST -T '$1' -H 'Content-Type: application/x-ndjson' -H 'Expect:' '$(import_url "$2" "${3:-}")'"; }

bench_kafka create "$bootstrap" bench-import-warm 6
# The import path warms up on each file first, as it would in a session that has imported before: a smaller part
# left the compiler still at work in the first rounds.
timed "$(upload "$work/records.ndjson" bench-import-warm)" >/dev/null
timed "$(upload "$work/values.txt" bench-import-warm "?lines=values")" >/dev/null

# Records per second of the whole count ($records) by wall time and by CPU time, and whether a topic holds them all.
printf '\n== Import of %s records of 100 B into 6 partitions ==\n' "$records"
printf '%-44s %8s %8s %10s %12s %16s\n' "" "ms" "CPU ms" "held" "records/s" "records/CPU-s"
row() { printf '%-44s %8s %8s %10s %12s %16s\n' "$1" "$2" "$3" "$4" "$(rate "$records" "$2")" "$(rate "$records" "$3")"; }

heap_before="$(heap_after_gc)"
"$jstat" -gc "$agent_pid" 500 >"$work/heap.log" &
pids+=($!)
jstat_pid=$!
for round in $(seq 1 "$rounds"); do
  for t in ndjson values kcat; do bench_kafka create "$bootstrap" "bench-import-$t-$round" 6; done
  cpu_before="$(agent_cpu_ms)"
  read -r ms curl_cpu < <(timed "$(upload "$work/records.ndjson" "bench-import-ndjson-$round")")
  ndjson_answer="$(cat "$work/timed.out")"
  echo "$ms $(( $(agent_cpu_ms) - cpu_before + curl_cpu ))" >>"$work/ndjson.runs"
  cpu_before="$(agent_cpu_ms)"
  read -r ms curl_cpu < <(timed "$(upload "$work/values.txt" "bench-import-values-$round" "?lines=values")")
  values_answer="$(cat "$work/timed.out")"
  echo "$ms $(( $(agent_cpu_ms) - cpu_before + curl_cpu ))" >>"$work/values.runs"
  timed "kcat -P -b $bootstrap -t bench-import-kcat-$round -l $work/values.txt" >>"$work/kcat.runs"
  echo "round $round (load average $(cut -d" " -f1 /proc/loadavg)):"
  read -r ms cpu < <(tail -n 1 "$work/ndjson.runs")
  row "  agent import, NDJSON (curl -T)" "$ms" "$cpu" "$(held "bench-import-ndjson-$round")"
  read -r ms cpu < <(tail -n 1 "$work/values.runs")
  row "  agent import, ?lines=values (curl -T)" "$ms" "$cpu" "$(held "bench-import-values-$round")"
  read -r ms cpu < <(tail -n 1 "$work/kcat.runs")
  row "  kcat -P -l (acks=all by default)" "$ms" "$cpu" "$(held "bench-import-kcat-$round")"
done
kill "$jstat_pid" 2>/dev/null || true
heap_after="$(heap_after_gc)"

# The median of a column ($2: 1 wall, 2 CPU) of a file of runs ($1).
med() { cut -d" " -f"$2" "$1" | median; }
echo "median of $rounds rounds:"
row "  agent import, NDJSON (curl -T)" "$(med "$work/ndjson.runs" 1)" "$(med "$work/ndjson.runs" 2)" ""
row "  agent import, ?lines=values (curl -T)" "$(med "$work/values.runs" 1)" "$(med "$work/values.runs" 2)" ""
row "  kcat -P -l (acks=all by default)" "$(med "$work/kcat.runs" 1)" "$(med "$work/kcat.runs" 2)" ""
echo "last answers: NDJSON $ndjson_answer; values $values_answer"
awk -v a="$(med "$work/ndjson.runs" 1)" -v v="$(med "$work/values.runs" 1)" -v k="$(med "$work/kcat.runs" 1)" \
  'BEGIN { printf "agent / kcat speed (medians): NDJSON %.2f×, plain values %.2f× (goal at least 1×)\n", k / a, k / v }'
echo "agent heap after a full collection: $heap_before MiB before the imports, $heap_after MiB after"
heap_summary "$work/heap.log" "the imports"
