#!/usr/bin/python3
"""Memory of the window's web process during a large export, which the shell must write to disk as it streams.

Writes RECORDS records of 1,000 bytes into a new topic of the local broker, opens the topic's search view in the
shipped window (real console, real agent) and presses Export. While the download runs, the resident memory (RSS)
and proportional set size (PSS) of the WebKit web process, and of the network process that writes the file, are
sampled; start, peak and end are printed beside the file's size. The web process must stay flat: the file never
passes through it. The topic is deleted afterwards.

  bench/export_memory.py [--records N]

Needs what the window's journey test needs: NERIO_SHELL (the shipped executable), NERIO_AGENT_JAR,
NERIO_KAFKA_BOOTSTRAP and NERIO_KAFKA_HOME (the local broker), and an X display. The agent binds port 8090: run it
under `flock /tmp/nerio-e2e.lock`. Figures go to standard output; nothing is asserted."""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import urllib.request
import uuid
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "window"))
os.environ.setdefault("NERIO_FIXTURE_SHELL", "/nonexistent")
os.environ.setdefault("NERIO_SHELL_FIXTURES", str(HERE.parent / "fixtures"))

from test_window import APP, Installation, Session, processes, wait_until  # noqa: E402

GROUP_FIXTURE = HERE.parents[1] / "e2e" / "kafka" / "GroupFixture.java"


def memory_kib(pid):
    """(RSS, PSS) of a process in KiB, from its smaps rollup."""
    values = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        name, _, rest = line.partition(":")
        if name in ("Rss", "Pss"):
            values[name] = int(rest.split()[0])
    return values["Rss"], values["Pss"]


def webkit_children(shell_pid):
    """The shell's WebKit processes by kind: {"web": [pids], "network": [pids]}."""
    table = list(processes())
    below, more = {shell_pid}, True
    while more:
        more = {child for child, parent, _, _ in table if parent in below} - below
        below |= more
    kinds = {"web": [], "network": []}
    for pid, _, name, _ in table:
        if pid in below and name.startswith("WebKitWebProces"):
            kinds["web"].append(pid)
        elif pid in below and name.startswith("WebKitNetworkPr"):
            kinds["network"].append(pid)
    return kinds


def kafka_java(kafka_home, *args, timeout=900):
    subprocess.run(["java", "-cp", f"{kafka_home}/libs/*", *args], check=True, timeout=timeout,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def mib(kib):
    return f"{kib / 1024:7.1f} MiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=500_000)
    options = parser.parse_args()
    shell = Path(os.environ["NERIO_SHELL"])
    jar = Path(os.environ["NERIO_AGENT_JAR"])
    bootstrap, kafka_home = os.environ["NERIO_KAFKA_BOOTSTRAP"], os.environ["NERIO_KAFKA_HOME"]
    topic = f"bench-export-{uuid.uuid4().hex[:8]}"

    print(f"load before: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}", flush=True)
    started = time.monotonic()
    kafka_java(kafka_home, str(GROUP_FIXTURE), "topic", topic, "6", "0")
    try:
        kafka_java(kafka_home, "org.apache.kafka.tools.ProducerPerformance", "--topic", topic, "--num-records",
                   str(options.records), "--record-size", "1000", "--throughput", "-1", "--producer-props",
                   f"bootstrap.servers={bootstrap}", "linger.ms=20", "batch.size=262144")
        print(f"wrote {options.records:,} records of 1,000 B into {topic} in {time.monotonic() - started:.1f} s",
              flush=True)
        run_export(shell, jar, bootstrap, topic)
    finally:
        kafka_java(kafka_home, str(GROUP_FIXTURE), "delete-topic", topic)
        print(f"deleted {topic}")


def run_export(shell, jar, bootstrap, topic):
    installation = Installation(shell, with_agent=False)
    agent = installation.agent_dir
    (agent / "runtime" / "bin").mkdir(parents=True)
    (agent / "runtime" / "bin" / "java").symlink_to(Path(shutil.which("java")).resolve())
    shutil.copy2(jar, agent / "nerio-agent.jar")
    installation.env["NERIO_AGENT_DEFAULT_CLUSTER"] = bootstrap
    session = Session(installation)
    try:
        driver = session.driver
        driver.get(APP + "/")
        text = lambda css: driver.execute_script(
            "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join('\\n')", css)
        wait_until(lambda: "Local Kafka" in text("body"), 90, step=0.2, message="the cluster list")
        origin = session.status()["origin"]
        with urllib.request.urlopen(f"{origin}/api/v1/clusters?page=0&size=100", timeout=30) as answer:
            cid = next(c["id"] for c in json.load(answer)["content"] if c["name"] == "Local Kafka")
        driver.execute_script("location.hash = arguments[0]", f"/clusters/{cid}/topics/{topic}/messages")
        wait_until(lambda: topic in text("h1"), 30, step=0.2, message="the message view")
        driver.execute_script(
            "[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.trim() === 'Search').click()")
        wait_until(lambda: "Export" in text("app-message-search"), 30, step=0.2, message="the search view")
        time.sleep(3.0)  # let the page settle before the baseline

        kinds = webkit_children(session.shell_pid())
        web, network = kinds["web"][0], kinds["network"][0]
        samples = []

        def sample():
            samples.append((time.monotonic(), memory_kib(web), memory_kib(network)))

        sample()
        began = time.monotonic()
        driver.execute_script("document.querySelector('app-message-search .export button').click()")
        while "saved to" not in (note := text("app-message-search .export-note")):
            if "failed" in note or "stopped" in note:
                raise SystemExit(f"the export ended without a file: {note}")
            sample()
            time.sleep(0.25)
        took = time.monotonic() - began
        time.sleep(2.0)
        sample()
        files = list(installation.downloads.iterdir())
        size = files[0].stat().st_size

        print(f"export: {files[0].name}, {size:,} B ({size / 2**20:.1f} MiB) in {took:.1f} s "
              f"({size / 2**20 / took:.1f} MiB/s); {len(samples)} samples")
        print(f"console note: {note.strip()}")
        for label, index in (("web process", 1), ("network process", 2)):
            rss = [s[index][0] for s in samples]
            pss = [s[index][1] for s in samples]
            print(f"{label:16s} RSS start {mib(rss[0])}  peak {mib(max(rss))}  end {mib(rss[-1])}   "
                  f"PSS start {mib(pss[0])}  peak {mib(max(pss))}  end {mib(pss[-1])}")
        print(f"load after: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
    finally:
        session.quit()
        here = str(installation.root).encode()
        for pid, _, _, cmdline in processes():
            if b"nerio-agent.jar" in cmdline and here in cmdline:
                os.kill(pid, signal.SIGKILL)
        installation.cleanup()


if __name__ == "__main__":
    main()
