# Shared by the agent's benchmarks; source it first. It sets the folders (agent_dir, root), the JDK's tools and
# the agent jar. The private broker needs kdir and port_base, the agent and the clean-up work (a scratch folder).
agent_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="$(cd "$agent_dir/../.." && pwd)"
java="${JAVA_HOME:+$JAVA_HOME/bin/}java"
jcmd="${JAVA_HOME:+$JAVA_HOME/bin/}jcmd"
jstat="${JAVA_HOME:+$JAVA_HOME/bin/}jstat"
jar="$agent_dir/build/libs/nerio-agent.jar"

# A loopback port nobody listens on.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 10000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  return 1
}

# A broker of the benchmark's own (its folder kdir, its ports from port_base), so that heavy loads never slow
# the broker others use; its jars come from the usual broker's folder when that has them.
private_broker_start() {
  mkdir -p "$kdir"
  [ -d "$kdir/libs" ] || [ ! -d "$root/build/kafka/libs" ] || cp -r "$root/build/kafka/libs" "$kdir/libs"
  NERIO_KAFKA_DIR="$kdir" NERIO_KAFKA_PORT_BASE="$port_base" "$root/scripts/kafka.sh" start >/dev/null
}

# Stops it and drops its data; the jars stay for the next run.
private_broker_stop() {
  NERIO_KAFKA_DIR="$kdir" NERIO_KAFKA_PORT_BASE="$port_base" "$root/scripts/kafka.sh" stop >/dev/null 2>&1 || true
  rm -rf "$kdir/data"
}

# Kafka's command-line tools from the broker's jars ($libs), logging warnings only; needs java and work.
kafka_tool() {
  [ -f "$work/log4j2.properties" ] || echo 'rootLogger.level = WARN' >"$work/log4j2.properties"
  "$java" -Xms64m -Dlog4j2.configurationFile="$work/log4j2.properties" -cp "$libs/*" "$@"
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

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Records per second: a count ($1) over milliseconds ($2).
rate() { awk -v n="$1" -v ms="$2" 'BEGIN { printf "%.0f", n / (ms / 1000) }'; }
# CPU time is the figure this loaded machine cannot blur: the agent's own (every thread) from /proc, a pipeline's
# from time(1), which counts every process it waited for.
agent_cpu_ms() { awk -v t="$(getconf CLK_TCK)" '{ printf "%.0f", ($14 + $15) * 1000 / t }' "/proc/$agent_pid/stat"; }
# Runs a pipeline; prints "wall-ms cpu-ms", its output in $work/timed.out.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time.out" sh -c "$1" >"$work/timed.out"
  awk '{ printf "%.0f %.0f\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/time.out"
}
# Fails unless each command named is on the PATH (each is the Debian package of its name).
needs() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (Debian package $tool)" >&2; exit 1; }
  done
}
# The median and the least of the numbers on stdin, one a line.
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
least() { sort -n | head -n 1; }

# Starts the agent jar ($1; then any JVM options) on a port of its own choosing, with its state in $work/state and
# its log in $work/agent.log; sets agent_pid and port once it listens.
agent_pid=""
agent_start() {
  local jar="$1" deadline
  shift
  NERIO_AGENT_PORT=0 NERIO_AGENT_STATE_DIR="$work/state" "$java" "$@" -jar "$jar" >"$work/agent.log" 2>&1 &
  agent_pid=$!
  disown "$agent_pid"
  deadline=$(( $(now_ms) + 20000 ))
  until port="$(grep -oP 'listening on http://127\.0\.0\.1:\K\d+' "$work/agent.log")"; do
    [ "$(now_ms)" -lt "$deadline" ] || { echo "the agent did not start:" >&2; cat "$work/agent.log" >&2; exit 1; }
    sleep 0.05
  done
}

# The Kafka side of a benchmark (BenchKafka.java), with the agent jar ($jar, which carries the Kafka client).
bench_kafka() { "$java" -cp "$jar" "$here/BenchKafka.java" "$@"; }

# Background helpers a benchmark starts (jstat, readers): their ids, stopped by bench_exit.
pids=()
bench_exit() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  bench_cleanup
}

# Saves the broker at $1 as a PLAINTEXT cluster of the agent whose API is at $2 (…/api/v1); prints the cluster's id.
bench_cluster() {
  curl -sf -H 'Content-Type: application/json' -d "{\"name\":\"Bench\",\"bootstrapServers\":\"$1\",\"securityProtocol\":\"PLAINTEXT\"}" \
    "$2/clusters" | grep -oP '"id":"\K[^"]+'
}

# The opening of a benchmark on a broker of its own: builds the agent, starts the broker (folder
# build/kafka-bench-$1, ports from NERIO_BENCH_KAFKA_PORT_BASE or $2) and the agent, and saves the broker as the
# agent's cluster. Sets kdir, port_base, bootstrap, libs, work, api (…/api/v1) and cluster; the exit trap cleans up.
bench_private_start() {
  "$agent_dir/build.sh" >/dev/null
  kdir="$root/build/kafka-bench-$1"
  port_base="${NERIO_BENCH_KAFKA_PORT_BASE:-$2}"
  bootstrap="127.0.0.1:$((port_base + 2))"
  libs="$kdir/libs"
  work="$(mktemp -d)"
  trap bench_exit EXIT
  private_broker_start
  agent_start "$jar"
  api="http://127.0.0.1:$port/api/v1"
  cluster="$(bench_cluster "$bootstrap" "$api")"
}

# Kills the agent, stops the private broker and removes the scratch folder: the benchmarks' exit trap.
bench_cleanup() {
  [ -n "$agent_pid" ] && kill -9 "$agent_pid" 2>/dev/null
  private_broker_stop
  rm -rf "$work"
}

# The heap figures of a `jstat -gc PID 500` log ($1) taken during what $2 names ("the scan").
heap_summary() {
  # jstat columns: S0U S1U EU OU are the used young and old space in KB.
  awk -v what="$2" 'NR > 1 && $1 ~ /^[0-9.]+$/ { used = ($3 + $4 + $6 + $8) / 1024; old = $8 / 1024; if (n == 0 || old < omin) omin = old;
         if (old > omax) omax = old; if (used > umax) umax = used; n++; last = old }
       END { printf "heap during %s (%d samples, 0.5 s apart): old generation %.1f to %.1f MiB (%.1f at the end), all used at most %.1f MiB\n", what, n, omin, omax, last, umax }' "$1"
}
