"""A user's whole journey in the real window: the shipped shell with the real console, the real agent jar and
the local Kafka broker, driven through WebKitWebDriver. A screenshot of each screen is saved to
NERIO_JOURNEY_SHOTS. Skipped when the broker or the agent jar is not there (run it through scripts/test.sh)."""

import json
import os
import shlex
import shutil
import signal
import subprocess
import struct
import sys
import time
import unittest
import urllib.request
import uuid
import zlib
from pathlib import Path

from test_window import APP, SHIPPED_SHELL, Installation, Session, processes, shown_window_of, wait_until

KAFKA = os.environ.get("NERIO_KAFKA_BOOTSTRAP")
KAFKA_HOME = os.environ.get("NERIO_KAFKA_HOME")
AGENT_JAR = Path(os.environ.get("NERIO_AGENT_JAR", "/nonexistent"))
SHOTS = Path(os.environ.get("NERIO_JOURNEY_SHOTS", "journey-shots"))
GROUP_FIXTURE = Path(__file__).resolve().parents[3] / "e2e" / "kafka" / "GroupFixture.java"

# Finds a form control by the text of its label, inside a root element.
BY_LABEL = """const [root, text] = arguments;
  const named = [...root.querySelectorAll('input,select,textarea')].find((c) => c.getAttribute('aria-label') === text);
  if (named) return named;
  const label = [...root.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(text));
  return label ? label.control || label.querySelector('input,select,textarea') : null;"""
# A button by its accessible text or aria-label.
BY_BUTTON = """const [root, text] = arguments;
  return [...root.querySelectorAll('button')].find((b) => !b.disabled &&
    ((b.getAttribute('aria-label') || '').trim() === text || b.textContent.trim() === text)) || null;"""


def window_png(pid, path):
    """The window of a process as the X server shows it, written as a PNG. (WebDriver's own screenshot waits
    for a composited frame that a window without GPU compositing never hands it.)"""
    from Xlib import X, display

    screen = display.Display()
    try:
        window = shown_window_of(screen, pid)
        if window is None:
            return
        geometry = window.get_geometry()
        width, height = geometry.width, geometry.height
        raw = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        screen.close()
    # X gives blue, green, red and a pad byte a pixel; PNG wants red, green, blue after a filter byte a row.
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    stride = width * 3
    rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


class RealWindow(unittest.TestCase):
    """The shipped shell with the real agent jar and the local broker, and helpers to drive its console."""

    def setUp(self):
        SHOTS.mkdir(parents=True, exist_ok=True)
        self.installation = Installation(SHIPPED_SHELL, with_agent=False)
        self.addCleanup(self.installation.cleanup)
        agent = self.installation.agent_dir
        (agent / "runtime" / "bin").mkdir(parents=True)
        self.java = agent / "runtime" / "bin" / "java"
        self.real_java = Path(shutil.which("java")).resolve()
        self.java.symlink_to(self.real_java)
        shutil.copy2(AGENT_JAR, agent / "nerio-agent.jar")
        self.installation.env["NERIO_AGENT_DEFAULT_CLUSTER"] = KAFKA
        self.session = Session(self.installation)
        self.addCleanup(self.session.quit)
        self.addCleanup(self.kill_agents)
        self.driver = self.session.driver
        self.step = 0

    # --- helpers ---

    def shot(self, name):
        self.step += 1
        print(f"journey: {self.step:02d} {name}", file=sys.stderr, flush=True)
        # The page has changed; let WebKit paint it before the X server is asked for the picture.
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 150)))")
        window_png(self.session.shell_pid(), SHOTS / f"{self.step:02d}-{name}.png")


    def text_of(self, css):
        return self.driver.execute_script(
            "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join('\\n')", css)

    def wait_text(self, css, text, timeout=30):
        wait_until(lambda: text in self.text_of(css), timeout, step=0.2, message=f"{text!r} in {css}")

    def root(self, css="body"):
        return wait_until(lambda: self.driver.execute_script("return document.querySelector(arguments[0])", css),
                          20, step=0.2, message=css)

    def field(self, label, root="body"):
        return wait_until(lambda: self.driver.execute_script(BY_LABEL, self.root(root), label), 20, step=0.2,
                          message=f"the field {label!r}")

    def fill(self, label, value, root="body"):
        element = self.field(label, root)
        element.clear()
        element.send_keys(value)

    def click(self, button, root="body"):
        wait_until(lambda: self.driver.execute_script(BY_BUTTON, self.root(root), button), 20, step=0.2,
                   message=f"the button {button!r}").click()

    def go(self, route):
        self.driver.execute_script("location.hash = arguments[0]", route)

    def api(self, method, path, body=None):
        origin = self.session.status()["origin"]
        request = urllib.request.Request(f"{origin}/api/v1{path}", method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=30) as answer:
            text = answer.read()
            return json.loads(text) if text else None

    def agent_pids(self):
        here = str(self.installation.root).encode()
        return [pid for pid, _, _, cmdline in processes() if b"nerio-agent.jar" in cmdline and here in cmdline]

    def kill_agents(self):
        for pid in self.agent_pids():
            os.kill(pid, signal.SIGKILL)

    def delete_quietly(self, path):
        try:
            self.api("DELETE", path)
        except Exception:  # the test may have ended before it made the thing
            pass

    def local_cluster(self):
        self.driver.get(APP + "/")
        self.wait_text("h1", "Clusters", timeout=90)
        self.wait_text("body", "Local Kafka")
        return next(c for c in self.api("GET", "/clusters?page=0&size=100")["content"] if c["name"] == "Local Kafka")["id"]


@unittest.skipUnless(SHIPPED_SHELL and KAFKA and KAFKA_HOME and AGENT_JAR.is_file(),
                     "needs the shipped shell, the agent jar and the local broker")
class JourneyTest(RealWindow):

    # --- the journey ---

    def test_a_user_journey_through_every_area(self):
        try:
            self.journey()
        except BaseException:
            self.shot("where-it-failed")
            raise

    def journey(self):
        self.driver.get(APP + "/")
        # The console waits for the agent, then lists the default cluster.
        self.wait_text("h1", "Clusters", timeout=90)
        self.wait_text("body", "Local Kafka")
        self.assertEqual(self.driver.execute_script(
            "return [...document.fonts].filter((f) => f.status === 'error').length"), 0, "every font face loads")
        self.shot("clusters")
        cluster = next(c for c in self.api("GET", "/clusters?page=0&size=100")["content"] if c["name"] == "Local Kafka")
        cid = cluster["id"]
        suffix = uuid.uuid4().hex[:8]
        topic, group = f"journey-{suffix}", f"journey-group-{suffix}"
        self.addCleanup(self.delete_quietly, f"/clusters/{cid}/topics/{topic}")

        # A topic, created in its dialog.
        self.go(f"/clusters/{cid}/topics")
        self.wait_text("h1", "Topics")
        self.click("New topic")
        dialog = "app-topic-form-dialog"
        self.fill("Name", topic, dialog)
        self.fill("Partitions", "2", dialog)
        self.shot("create-topic-dialog")
        self.click("Create topic", dialog)
        self.wait_text("app-toast-container", "Topic created")
        self.shot("topic-created")

        # Records, produced in the producer.
        self.go(f"/clusters/{cid}/topics/{topic}/produce")
        self.wait_text("h1", f"Produce to {topic}")
        for i in range(3):
            self.fill("Key", f"k{i}")
            self.fill("Value", json.dumps({"n": i, "id": 12345678901234567890123 + i}))
            self.fill("Partition", "0")
            self.click("Produce message")
            self.wait_text(".result-box", f"offset {i}")
        self.shot("produced")

        # Browsed in the message browser; one value downloaded and one copied.
        self.go(f"/clusters/{cid}/topics/{topic}/messages")
        self.wait_text("h1", topic)
        self.click("Load")
        self.wait_text(".record-count", "3 records")
        self.driver.execute_script("document.querySelector('.list-pane .row').click()")
        self.wait_text(".detail-pane", "1234567890123456789012")
        self.click("Download value")
        downloads = self.installation.downloads
        saved = wait_until(lambda: downloads.exists() and [p for p in downloads.iterdir() if p.name.startswith(topic)],
                           20, message="the downloaded value")[0]
        wait_until(lambda: b"1234567890123456789012" in saved.read_bytes(), 10, message="the value in the file")
        self.click("Copy value")
        self.wait_text("app-toast-container", "Copied to clipboard")
        self.shot("browsed")

        # The live tail follows records written meanwhile: an event stream from nerio://localhost to the agent.
        self.click("Live tail")
        self.wait_text(".badge-live", "LIVE")
        time.sleep(1.0)  # the stream starts at the current end; let it open before writing
        for i in range(2):
            self.api("POST", f"/clusters/{cid}/topics/{topic}/messages",
                     {"key": f"tail{i}", "keyEncoding": "STRING", "value": f"tailed {i}", "valueEncoding": "STRING",
                      "partition": 1, "headers": []})
        self.wait_text(".record-count", "2 records")
        self.shot("live-tail")
        self.click("Stop")

        # A group's offsets, previewed and reset in the dialog.
        subprocess.run(["java", "-cp", f"{KAFKA_HOME}/libs/*", str(GROUP_FIXTURE), "commit", group, topic, "0=3"],
                       check=True, timeout=120, capture_output=True)
        self.addCleanup(self.delete_quietly, f"/clusters/{cid}/consumer-groups/{group}")
        self.go(f"/clusters/{cid}/consumer-groups/{group}")
        self.wait_text("h1", group)
        self.click("Reset offsets")
        dialog = "app-reset-offsets-dialog"
        self.driver.execute_script(
            "[...arguments[0].querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Earliest'))"
            ".querySelector('input').click()", self.root(dialog))
        self.click("Preview", dialog)
        self.wait_text(f"{dialog} .preview-head", "partition")
        self.shot("reset-preview")
        self.click("Apply reset", dialog)
        wait_until(lambda: not self.driver.execute_script("return !!document.querySelector(arguments[0])", dialog),
                   30, message="the reset dialog to close")
        detail = self.api("GET", f"/clusters/{cid}/consumer-groups/{group}")
        committed = {p["partition"]: p["committedOffset"] for p in detail["partitions"] if p["topic"] == topic}
        self.assertEqual(committed.get(0), 0, detail)
        self.shot("reset-applied")

        # The agent dies: the banner, then the supervisor's restart brings it back. The relaunch is held back a
        # little, so the console's two-second watch of the shell surely sees the agent away.
        self.go("/clusters")
        self.wait_text("h1", "Clusters")
        self.java.unlink()
        self.java.write_text(f"#!/bin/sh\nsleep 3\nexec {shlex.quote(str(self.real_java))} \"$@\"\n")
        self.java.chmod(0o755)
        self.kill_agents()
        self.wait_text("app-reconnecting-banner", "Reconnecting", timeout=30)
        self.shot("reconnecting")
        self.wait_text("app-toast-container", "Reconnected", timeout=60)
        self.shot("reconnected")

        # An agent that keeps failing ends on the failure screen; "Restart agent" recovers it.
        self.java.unlink()
        self.java.write_text("#!/bin/sh\nexit 1\n")
        self.java.chmod(0o755)
        self.kill_agents()
        self.wait_text("app-failure-screen", "keeps stopping unexpectedly", timeout=90)
        self.wait_text("app-failure-screen", str(self.installation.log_path))
        self.shot("failure")
        self.java.unlink()
        self.java.symlink_to(self.real_java)
        self.click("Restart agent")
        self.wait_text("h1", "Clusters", timeout=90)
        self.shot("recovered")


@unittest.skipUnless(SHIPPED_SHELL and KAFKA and KAFKA_HOME and AGENT_JAR.is_file(),
                     "needs the shipped shell, the agent jar and the local broker")
class ExportTest(RealWindow):
    """Export in the search view of the real window: the shell writes the agent's stream into ~/Downloads, and
    the console shows the bytes written, Stop and where the file went."""

    def fixture(self, *args):
        subprocess.run(["java", "-cp", f"{KAFKA_HOME}/libs/*", str(GROUP_FIXTURE), *args], check=True, timeout=180,
                       capture_output=True)

    def search_view_of_new_topic(self, partitions, records):
        """A new topic of the local cluster with records "record {n}" in each partition, open in the search view."""
        cid = self.local_cluster()
        topic = f"export-{uuid.uuid4().hex[:8]}"
        self.addCleanup(self.fixture, "delete-topic", topic)
        self.fixture("topic", topic, str(partitions), str(records))
        self.go(f"/clusters/{cid}/topics/{topic}/messages")
        self.wait_text("h1", topic)
        self.driver.execute_script(
            "[...document.querySelectorAll('[role=tab]')].find((t) => t.textContent.trim() === 'Search').click()")
        self.wait_text("app-message-search", "Export")

    def note(self):
        return self.text_of("app-message-search .export-note").strip()

    def test_an_export_is_written_to_downloads_and_the_console_says_where(self):
        self.search_view_of_new_topic(2, 40)
        self.fill("Text", "record 1")  # record 1, 10..19 of each partition
        self.click("Export")
        self.wait_text("app-message-search .export-note", "NDJSON export saved to ~/Downloads/", timeout=60)
        name = self.note().split("saved to ~/Downloads/", 1)[1].rsplit(" (", 1)[0]
        saved = self.installation.downloads / name
        records = [json.loads(line) for line in saved.read_text().splitlines()]
        self.assertEqual(sorted((r["partition"], r["offset"], r["value"]) for r in records),
                         sorted((p, o, f"record {o}") for p in (0, 1) for o in [1, *range(10, 20)]))
        size = saved.stat().st_size
        self.assertGreater(size, 1024)
        self.assertIn(f"({size / 1024:.1f} KiB)" if size < 10 * 1024 else f"({size / 1024:.0f} KiB)", self.note())
        self.wait_text("app-toast-container", f"Saved to ~/Downloads/{name}")
        self.shot("export-saved")

    def test_stop_export_ends_the_download_and_leaves_no_file(self):
        self.search_view_of_new_topic(1, 600_000)
        self.click("Export")
        wait_until(lambda: "written to Downloads so far" in self.note() and not self.note().startswith(
            "NDJSON export: 0 B"), 60, step=0.05, message="bytes written")
        self.shot("export-running")
        self.click("Stop export")
        self.wait_text("app-message-search .export-note", "NDJSON export stopped after ", timeout=30)
        self.assertIn("the partial file was removed", self.note())
        downloads = self.installation.downloads
        self.assertEqual(list(downloads.iterdir()) if downloads.exists() else [], [])
        self.wait_text("app-message-search .export button", "Export")


if __name__ == "__main__":
    unittest.main(verbosity=2)
