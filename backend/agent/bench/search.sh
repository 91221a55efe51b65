#!/usr/bin/env bash
# Finding records beside kcat, in one run on a private broker (its own folder and ports). A benchmark, not a test.
#   backend/agent/bench/search.sh [orders] [export-records]   (defaults 5000000 and 1000000)
# Figures, on [orders] records of about 1 KB of JSON in 6 partitions:
#   - a filter on a nested field that matches 0.01 %: the agent's records/s beside `kcat | jq 'select(…)'` and
#     `kcat | grep`, with the agent's heap sampled during the scan;
#   - all records of one key: key search (the key's partition only) beside a full-scan filter on the key;
#   - how soon a scan stops once its client leaves;
# then an export of [export-records] records of 100 B to NDJSON beside `kcat -C -e -J > file`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/common.sh"
orders="${1:-5000000}"
export_records="${2:-1000000}"

needs kcat jq curl
bench_private_start search 21890
topic="bench-orders"
messages="$api/clusters/$cluster/topics/$topic/messages"
urlencode() { jq -rn --arg v "$1" '$v | @uri'; }

echo "load average: $(cut -d" " -f1-3 /proc/loadavg); $(nproc) cores; JDK $("$java" -version 2>&1 | head -n 1); $(kcat -V 2>&1 | head -n 1); $(jq --version)"
bench_kafka create "$bootstrap" "$topic" 6
bench_kafka orders "$bootstrap" "$topic" "$orders"

# Runs one search to its end; prints "ms scanned matched done-reason".
search() {
  local start end
  start="$(now_ms)"
  curl -sN -o "$work/search.out" "$messages/search?$1"
  end="$(now_ms)"
  local progress
  progress="$(grep '^data: {"scanned"' "$work/search.out" | tail -n 1)"
  [ -n "$progress" ] || { echo "the search gave no progress:" >&2; head -c 2000 "$work/search.out" >&2; exit 1; }
  echo "$(( end - start )) $(grep -oP '"scanned":\K\d+' <<<"$progress") $(grep -oP '"matched":\K\d+' <<<"$progress") \
$(grep -A1 '^event: done' "$work/search.out" | grep -oP '"reason":"\K\w+')"
}

# The read path warms up on a part of the topic first, as it would in a session that has browsed before.
search "maxScanned=200000&filter=$(urlencode 'value.order.status == "flagged"')" >/dev/null

echo
printf '== A nested-field filter matching 0.01 %% of %s orders of about 1 KB ==\n' "$orders"
"$jcmd" "$agent_pid" GC.run >/dev/null
"$jstat" -gc "$agent_pid" 500 >"$work/heap.log" &
pids+=($!)
jstat_pid=$!
cpu_before="$(agent_cpu_ms)"
read -r ms scanned matched reason < <(search "limit=10000&filter=$(urlencode 'value.order.status == "flagged"')")
cpu=$(( $(agent_cpu_ms) - cpu_before ))
kill "$jstat_pid" 2>/dev/null || true
read -r jq_ms jq_cpu < <(timed "kcat -C -q -b $bootstrap -t $topic -o beginning -e -f '%s\n' | jq -c 'select(.order.status == \"flagged\")' | wc -l")
jq_matched="$(cat "$work/timed.out")"
read -r grep_ms grep_cpu < <(timed "kcat -C -q -b $bootstrap -t $topic -o beginning -e -f '%s\n' | grep -c '\"status\":\"flagged\"'")
grep_matched="$(cat "$work/timed.out")"
printf '%-36s %8s %8s %10s %8s %12s %16s\n' "" "ms" "CPU ms" "scanned" "matched" "records/s" "records/CPU-s"
row() { printf '%-36s %8s %8s %10s %8s %12s %16s\n' "$1" "$2" "$3" "$4" "$5" "$(rate "$4" "$2")" "$(rate "$4" "$3")"; }
row "agent search (filter, $reason)" "$ms" "$cpu" "$scanned" "$matched"
row "kcat -C -e | jq -c 'select(…)'" "$jq_ms" "$jq_cpu" "$orders" "$jq_matched"
row "kcat -C -e | grep -c" "$grep_ms" "$grep_cpu" "$orders" "$grep_matched"
awk -v a="$ms" -v j="$jq_ms" -v ac="$cpu" -v jc="$jq_cpu" 'BEGIN { printf "agent / kcat+jq: %.2f× by wall time, %.2f× by CPU time (goal at least 2×); goal at least 100,000 records/s\n", j / a, jc / ac }'
[ "$matched" = "$jq_matched" ] || echo "MATCH COUNTS DIFFER: agent $matched, jq $jq_matched"
echo "load average after these runs: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores"
heap_summary "$work/heap.log" "the scan"

echo
echo "== All records of one key (customer-42) =="
cpu_before="$(agent_cpu_ms)"
read -r kms kscanned kmatched kreason < <(search "limit=10000&key=customer-42")
kcpu=$(( $(agent_cpu_ms) - cpu_before ))
read -r fms fscanned fmatched freason < <(search "limit=10000&filter=$(urlencode 'key == "customer-42"')")
fcpu=$(( $(agent_cpu_ms) - cpu_before - kcpu ))
printf '%-36s %8s %8s %10s %8s %12s %16s\n' "" "ms" "CPU ms" "scanned" "matched" "records/s" "records/CPU-s"
row "key search (its partition only)" "$kms" "$kcpu" "$kscanned" "$kmatched"
row "filter key == … (every partition)" "$fms" "$fcpu" "$fscanned" "$fmatched"
[ "$kmatched" = "$fmatched" ] || echo "MATCH COUNTS DIFFER: key search $kmatched, filter $fmatched"

echo
echo "== A scan whose client leaves =="
curl -sN -o /dev/null "$messages/search?filter=$(urlencode 'value.order.status == "none"')" &
curl_pid=$!
sleep 2
kill "$curl_pid"
left="$(now_ms)"
wait "$curl_pid" 2>/dev/null || true
deadline=$(( left + 10000 ))
until line="$(grep "search of topic $topic stopped" "$work/agent.log" | tail -n 1)" && [ -n "$line" ]; do
  [ "$(now_ms)" -lt "$deadline" ] || { echo "the scan did not stop within 10 s" >&2; exit 1; }
  sleep 0.01
done
stopped="$(date -d "$(cut -d' ' -f1 <<<"$line")" +%s%3N)"
echo "stopped $(( stopped - left )) ms after the client left (goal at most 200 ms): ${line#* }"

echo
printf '== Export of %s records of 100 B to NDJSON ==\n' "$export_records"
small="bench-small"
bench_kafka create "$bootstrap" "$small" 6
bench_kafka produce "$bootstrap" "$small" "$export_records" 100
export_url="$api/clusters/$cluster/topics/$small/messages/export?format=ndjson"
curl -s -o /dev/null "$export_url&maxScanned=100000"
cpu_before="$(agent_cpu_ms)"
read -r export_ms curl_cpu < <(timed "curl -s -o $work/export.ndjson '$export_url'")
export_cpu=$(( $(agent_cpu_ms) - cpu_before + curl_cpu ))
read -r kcat_ms kcat_cpu < <(timed "kcat -C -q -b $bootstrap -t $small -o beginning -e -J >$work/kcat.json")
printf '%-36s %8s %8s %10s %8s %12s %16s\n' "" "ms" "CPU ms" "lines" "MiB" "records/s" "records/CPU-s"
file_row() { printf '%-36s %8s %8s %10s %8s %12s %16s\n' "$1" "$2" "$3" "$(wc -l <"$4")" "$(( $(stat -c %s "$4") / 1048576 ))" \
  "$(rate "$export_records" "$2")" "$(rate "$export_records" "$3")"; }
file_row "agent export (NDJSON) + curl" "$export_ms" "$export_cpu" "$work/export.ndjson"
file_row "kcat -C -e -J > file" "$kcat_ms" "$kcat_cpu" "$work/kcat.json"
awk -v a="$export_ms" -v k="$kcat_ms" 'BEGIN { printf "agent / kcat speed: %.2f× (goal at least 1×)\n", k / a }'
