"""Start of the agent to its first 2xx health answer, then its first cluster overview (which opens the cluster
and makes the Admin client), then its first browse of 500 records and a second one: the commands of
packaging/bench.sh, interleaved."""
import json, os, socket, statistics, subprocess, tempfile, time, urllib.error, urllib.request

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def call(port, method, path, body=None):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.loads(answer.read() or b"null")

def start_to_health(command):
    port = free_port()
    with tempfile.TemporaryDirectory() as state:
        env = dict(os.environ, NERIO_AGENT_PORT=str(port), NERIO_AGENT_STATE_DIR=state, NERIO_EXIT_ON_STDIN_CLOSE="1")
        began = time.perf_counter()
        agent = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        while True:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/actuator/health", timeout=1) as answer:
                    if 200 <= answer.status < 300:
                        break
            except OSError:
                time.sleep(0.005)
        elapsed = time.perf_counter() - began
        rss = int(open(f"/proc/{agent.pid}/status").read().split("VmRSS:")[1].split()[0]) // 1024
        cluster = call(port, "POST", "/api/v1/clusters", {"name": "Bench", "bootstrapServers": os.environ["bootstrap"],
                                                          "securityProtocol": "PLAINTEXT"})["id"]
        began = time.perf_counter()
        call(port, "GET", f"/api/v1/clusters/{cluster}/overview")
        overview = time.perf_counter() - began
        reads = []
        for _ in range(2):
            began = time.perf_counter()
            answer = call(port, "GET", f"/api/v1/clusters/{cluster}/topics/{TOPIC}/messages?position=EARLIEST&limit={RECORDS}")
            reads.append((time.perf_counter() - began) * 1000)
            if len(answer["records"]) != RECORDS:
                raise SystemExit(f"a browse of {TOPIC} answered {len(answer['records'])} records, not {RECORDS}")
        agent.stdin.close()
        agent.wait(30)
        return elapsed * 1000, rss, overview * 1000, reads[0], reads[1]

TOPIC, RECORDS = "nerio-bench-first-read", 500

def ensure_topic(command):
    """The topic the browses read: made and filled once on the broker, kept for later runs."""
    port = free_port()
    with tempfile.TemporaryDirectory() as state:
        env = dict(os.environ, NERIO_AGENT_PORT=str(port), NERIO_AGENT_STATE_DIR=state, NERIO_EXIT_ON_STDIN_CLOSE="1")
        agent = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        try:
            for _ in range(600):
                try:
                    urllib.request.urlopen(f"http://127.0.0.1:{port}/actuator/health", timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.05)
            cluster = call(port, "POST", "/api/v1/clusters", {"name": "Bench", "bootstrapServers": os.environ["bootstrap"],
                                                              "securityProtocol": "PLAINTEXT"})["id"]
            try:
                call(port, "GET", f"/api/v1/clusters/{cluster}/topics/{TOPIC}")
                return
            except urllib.error.HTTPError as e:
                if e.code != 404:
                    raise
            call(port, "POST", f"/api/v1/clusters/{cluster}/topics", {"name": TOPIC, "partitions": 1, "replicationFactor": 1})
            for n in range(RECORDS):
                call(port, "POST", f"/api/v1/clusters/{cluster}/topics/{TOPIC}/messages",
                     {"key": f"key-{n}", "keyEncoding": "STRING", "value": json.dumps({"n": n, "text": "x" * 200}),
                      "valueEncoding": "STRING"})
        finally:
            agent.stdin.close()
            agent.wait(30)

# Debian's JDK 17, as bench.sh names it.
java = os.environ["java_home"] + "/bin/java"
commands = {
    "plain jar, system JDK 17": [java, "-jar", os.environ["jar"]],
    "package: bundled runtime + archive": ["/opt/nerio/lib/nerio/agent/runtime/bin/java", "-jar", "/opt/nerio/lib/nerio/agent/nerio-agent.jar"],
}
# JVM flags to weigh: NERIO_BENCH_AGENT_FLAGS adds a third row, the package's agent started with these flags.
if os.environ.get("NERIO_BENCH_AGENT_FLAGS"):
    flags = os.environ["NERIO_BENCH_AGENT_FLAGS"].split()
    commands["package + " + " ".join(flags)] = [commands["package: bundled runtime + archive"][0], *flags,
                                                "-jar", "/opt/nerio/lib/nerio/agent/nerio-agent.jar"]
ensure_topic(commands["plain jar, system JDK 17"])
results = {name: [] for name in commands}
for _ in range(int(os.environ["runs"])):
    for name, command in commands.items():  # interleaved, so both see the same load
        results[name].append(start_to_health(command))
print(f"{'agent':<36} {'start to first 2xx health':>26} {'RSS then':>9} {'first overview':>15}"
      f" {'first browse of ' + str(RECORDS):>21} {'second browse':>14}   (medians)")
for name, samples in results.items():
    print(f"{name:<36} {statistics.median(s[0] for s in samples):>23.0f} ms {statistics.median(s[1] for s in samples):>5.0f} MiB"
          f" {statistics.median(s[2] for s in samples):>12.0f} ms {statistics.median(s[3] for s in samples):>18.0f} ms"
          f" {statistics.median(s[4] for s in samples):>11.0f} ms")
