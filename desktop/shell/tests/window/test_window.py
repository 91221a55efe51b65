"""The shell's real window on the test run's X display, driven through WebKitWebDriver in automation mode
(and started once without it). Each test installs a copy of the executable in a temporary prefix whose
resource folder holds a fake agent, or none."""

import base64
import hashlib
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

FIXTURE_SHELL = Path(os.environ["NERIO_FIXTURE_SHELL"])
SHIPPED_SHELL = Path(os.environ["NERIO_SHELL"]) if os.environ.get("NERIO_SHELL") else None
FIXTURES = Path(os.environ["NERIO_SHELL_FIXTURES"])
WEBDRIVER = shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver"

APP = "nerio://localhost"
BASE_POLICY = (
    "default-src 'self'; connect-src 'self' http: https: ws: wss:; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; script-src 'self'"
)
MISSING_AGENT = (
    "Nerio's agent is missing from this installation (nerio-agent.jar). Reinstall Nerio. "
    "(Developers: build it with `npm run agent:build`.)"
)


def wait_until(predicate, timeout, step=0.1, message="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {message}")
        time.sleep(step)


def process_exists(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie still answers kill(0); it has ended all the same.
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def processes():
    """(pid, parent pid, command name, command line) of each live process."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            cmdline = (entry / "cmdline").read_bytes()
        except OSError:
            continue
        state, parent = stat.rsplit(")", 1)[1].split()[:2]
        if state != "Z":
            yield int(entry.name), int(parent), stat[stat.index("(") + 1:stat.rindex(")")], cmdline


def web_processes_of(pid):
    """The WebKit web processes below a process."""
    table = list(processes())
    below = {pid}
    while more := {child for child, parent, _, _ in table if parent in below} - below:
        below |= more
    return [child for child, _, name, _ in table if child != pid and child in below
            and name.startswith("WebKitWebProces")]


def wait_for_exit(process, timeout):
    try:
        process.wait(timeout=timeout)
        return True
    except subprocess.TimeoutExpired:
        return False


def close_window_of(pid):
    """Asks the shell's window to close, as a window manager does when the user clicks its close button."""
    from Xlib import X, display, protocol

    screen = display.Display()
    try:
        wm_protocols = screen.intern_atom("WM_PROTOCOLS")
        wm_delete = screen.intern_atom("WM_DELETE_WINDOW")

        def main_window():
            window = shown_window_of(screen, pid)
            return window if window and wm_delete in (window.get_wm_protocols() or []) else None

        window = wait_until(main_window, 10, message="the shell's window")
        window.send_event(protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                                       data=(32, [wm_delete, X.CurrentTime, 0, 0, 0])))
        screen.flush()
    finally:
        screen.close()


def shown_window_of(screen, pid):
    """The mapped top-level X window of a process, or None."""
    from Xlib import X

    wm_pid = screen.intern_atom("_NET_WM_PID")

    def find(parent):
        for child in parent.query_tree().children:
            owner = child.get_full_property(wm_pid, X.AnyPropertyType)
            # GTK's hidden client-leader window carries the same properties; only the shown one counts.
            if owner and owner.value[0] == pid and child.get_attributes().map_state == X.IsViewable:
                return child
            found = find(child)
            if found:
                return found
        return None

    return find(screen.screen().root)


class ShellOptions(Options):
    """WebKitGTK options naming the shell as the browser, without the pre-W3C keys Selenium 4.8 adds."""

    @property
    def default_capabilities(self):
        return {"browserName": "Nerio"}


class Installation:
    """bin/nerio plus lib/nerio (the resource folder the shell looks at) and private home and state folders."""

    def __init__(self, shell, with_agent):
        self.root = Path(tempfile.mkdtemp(prefix="nerio-window-"))
        (self.root / "bin").mkdir()
        self.binary = self.root / "bin" / "nerio"
        shutil.copy2(shell, self.binary)
        self.agent_dir = self.root / "lib" / "nerio" / "agent"
        if with_agent:
            (self.agent_dir / "runtime" / "bin").mkdir(parents=True)
            shutil.copy2(FIXTURES / "fake-agent" / "java", self.agent_dir / "runtime" / "bin" / "java")
            (self.agent_dir / "nerio-agent.jar").write_bytes(b"")
        self.env = {k: v for k, v in os.environ.items() if k not in ("JAVA_HOME", "WAYLAND_DISPLAY")}
        for name, folder in (("HOME", "home"), ("XDG_STATE_HOME", "state"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config")):
            self.env[name] = str(self.root / folder)
        self.downloads = self.root / "home" / "Downloads"
        (self.root / "config").mkdir()
        (self.root / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.log_path = self.root / "state" / "io.nerio.desktop" / "agent.log"
        self.output = self.root / "shell-output.log"

    def records(self, name):
        path = self.agent_dir / name
        if not path.exists():
            return []
        return [json.loads(line) for line in path.read_text().splitlines() if line.strip()]

    def launches(self):
        return self.records("launches.jsonl")

    def stdin_closed(self):
        """The pids of the fake agents that saw their standard input end."""
        return [record["pid"] for record in self.records("stdin-closed.jsonl")]

    def shell_output(self):
        return self.output.read_text(errors="replace") if self.output.exists() else ""

    def cleanup(self):
        # Only the fake agents this installation launched, should a test have failed half-way.
        for launch in self.launches():
            if process_exists(launch["pid"]):
                os.kill(launch["pid"], signal.SIGKILL)
        shutil.rmtree(self.root, ignore_errors=True)


class Session:
    """A WebDriver session on the shell of an installation."""

    def __init__(self, installation):
        self.installation = installation
        options = ShellOptions()
        options.binary_location = str(installation.binary)
        options.add_argument("--automation")
        self.service = Service(WEBDRIVER, log_path=str(installation.output), env=installation.env)
        self.service.start()
        try:
            self.driver = webdriver.Remote(command_executor=self.service.service_url, options=options)
        except Exception:
            self.service.stop()
            raise
        self.driver.set_script_timeout(20)

    def open(self, path):
        self.driver.get(APP + path)
        wait_until(lambda: self.driver.execute_script("return window.fixture && window.fixture.chunk") == 42
                   or self.driver.execute_script("return !!document.querySelector('app-root')"),
                   10, message=f"the page at {path}")

    def shell_pid(self):
        """The shell WebKitWebDriver started for this session."""
        driver = self.service.process.pid
        return int(Path(f"/proc/{driver}/task/{driver}/children").read_text().split()[0])

    def call(self, command, args=None):
        """Invokes a shell command through the page's bridge: {"value": …, "keys": [its keys in order]}, or
        {"error": message}."""
        return self.driver.execute_async_script(
            """const [command, args, done] = arguments;
               window.__NERIO__.invoke(command, args).then((value) => done({ value, keys: Object.keys(value) }),
                                                          (error) => done({ error: String(error.message) }));""",
            command, args or {})

    def status(self):
        reply = self.call("agent_status")
        assert "value" in reply, reply
        return reply["value"]

    def script(self, source):
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            f"(async () => {{ {source} }})().then(done, (e) => done({{ error: String(e) }}));")

    def quit(self):
        try:
            self.driver.quit()
        except WebDriverException:
            pass  # the window may have closed the session already
        self.service.stop()


def open_window(test, shell, with_agent):
    """An installation of the shell and a WebDriver session on its window, both ended with the test."""
    installation = Installation(shell, with_agent)
    test.addCleanup(installation.cleanup)
    session = Session(installation)
    test.addCleanup(session.quit)
    return installation, session


class EmbeddedConsoleTest(unittest.TestCase):
    """The fixture console served from the executable, with no agent installed."""

    @classmethod
    def setUpClass(cls):
        cls.installation = Installation(FIXTURE_SHELL, with_agent=False)
        cls.session = Session(cls.installation)

    @classmethod
    def tearDownClass(cls):
        cls.session.quit()
        cls.installation.cleanup()

    def test_every_route_like_path_gets_the_entry_page_and_its_scripts_run(self):
        for path in ("/", "/clusters", "/clusters/abc/topics", "/index.html"):
            with self.subTest(path=path):
                self.session.open(path)
                driver = self.session.driver
                self.assertEqual(driver.current_url, APP + path)
                self.assertEqual(driver.title, "Nerio fixture console")
                self.assertEqual(driver.execute_script("return document.getElementById('fixture').dataset.ready"),
                                 "true")

    def test_scripts_come_with_their_media_type_and_hash_in_the_page_policy(self):
        self.session.open("/")
        answer = self.session.script("""
            const [page, script] = await Promise.all([fetch('/clusters'), fetch('/main-FIXTURE1.js')]);
            const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await script.arrayBuffer()));
            return {
              pageType: page.headers.get('content-type'),
              policy: page.headers.get('content-security-policy'),
              scriptType: script.headers.get('content-type'),
              scriptPolicy: script.headers.get('content-security-policy'),
              hash: "'sha256-" + btoa(String.fromCharCode(...digest)) + "'",
            };""")
        self.assertNotIn("error", answer)
        self.assertEqual(answer["pageType"], "text/html")
        self.assertEqual(answer["scriptType"], "text/javascript")
        self.assertIsNone(answer["scriptPolicy"])
        self.assertIn(answer["hash"], answer["policy"].split())
        expected = sorted(
            "'sha256-" + base64.b64encode(hashlib.sha256(path.read_bytes()).digest()).decode() + "'"
            for path in (FIXTURES / "console").rglob("*.js"))
        self.assertEqual(answer["policy"], BASE_POLICY + "".join(" " + h for h in expected))

    def test_inline_scripts_are_refused_by_the_web_view(self):
        self.session.open("/")
        driver = self.session.driver
        self.assertIsNone(driver.execute_script("return window.inlineScriptRan"))
        violation = self.session.script("""
            const refused = new Promise((resolve) => document.addEventListener(
                'securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true }));
            const script = document.createElement('script');
            script.textContent = 'window.injectedScriptRan = true';
            document.body.append(script);
            return await Promise.race([refused, new Promise((r) => setTimeout(() => r('no violation'), 3000))]);""")
        self.assertIn(violation, ("script-src", "script-src-elem"))
        self.assertIsNone(driver.execute_script("return window.injectedScriptRan"))

    def test_agent_status_reads_failed_with_the_missing_agent_text(self):
        self.session.open("/")
        reply = self.session.call("agent_status")
        self.assertEqual(reply["keys"], ["state", "origin", "error", "logPath", "restarts"])
        status = reply["value"]
        self.assertEqual(status, {"state": "failed", "origin": None, "error": MISSING_AGENT,
                                  "logPath": str(self.installation.log_path), "restarts": 0})

    def test_the_bridge_rejects_unknown_commands_and_malformed_messages(self):
        self.session.open("/")
        self.assertEqual(self.session.call("shutdown"), {"error": "command shutdown not found"})
        raw = self.session.script("""
            try { await window.webkit.messageHandlers.nerio.postMessage({ command: 'agent_status' }); return 'answered'; }
            catch (e) { return e.message; }""")
        self.assertEqual(raw, "malformed command message")

    def test_downloads_land_in_the_downloads_folder_without_overwriting(self):
        self.session.open("/")
        for text, name in (("first", "audit-p0-o42.txt"), ("second", "audit-p0-o42 (1).txt")):
            self.session.driver.execute_script("""
                const link = document.createElement('a');
                link.href = URL.createObjectURL(new Blob([arguments[0]], { type: 'application/octet-stream' }));
                link.download = 'audit-p0-o42.txt';
                link.click();""", text)
            saved = self.installation.downloads / name
            wait_until(lambda: saved.exists() and saved.read_text() == text, 10, message=f"{name} saved")
        self.assertEqual(sorted(p.name for p in self.installation.downloads.iterdir()),
                         ["audit-p0-o42 (1).txt", "audit-p0-o42.txt"])
        self.assertEqual(self.session.driver.current_url, APP + "/")

    def test_requests_to_the_agent_carry_the_app_origin(self):
        with RecordingServer() as server:
            self.session.open("/")
            answer = self.session.script(f"""
                const response = await fetch('{server.url}actuator/health', {{ cache: 'no-store' }});
                return {{ status: response.status, body: await response.text() }};""")
            self.assertEqual(answer, {"status": 200, "body": "ok"})
            self.assertEqual(server.requests, [("/actuator/health", APP)])

    def test_the_window_refuses_to_navigate_to_another_origin(self):
        with RecordingServer() as server:
            self.session.open("/")
            self.session.driver.execute_script(f"location.href = '{server.url}'")
            time.sleep(1.0)
            self.assertEqual(self.session.driver.current_url, APP + "/")
            self.assertEqual(server.requests, [])


class RecordingServer:
    """An HTTP server on a free loopback port that records each request's path and Origin header and allows
    the console's origin, as the agent does."""

    def __init__(self):
        self.requests = []
        requests = self.requests

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append((self.path, self.headers.get("Origin")))
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", APP)
                self.send_header("Content-Type", "text/plain")
                self.end_headers()
                self.wfile.write(b"ok")

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_port}/"

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class AgentLifecycleTest(unittest.TestCase):
    """A fake agent that accepts connections until it is killed."""

    def setUp(self):
        self.installation, self.session = open_window(self, FIXTURE_SHELL, with_agent=True)

    def wait_ready(self, launches):
        status = wait_until(lambda: (s := self.session.status())["state"] == "ready" and s, 20,
                            message="the agent to become ready")
        launch = wait_until(lambda: len(self.installation.launches()) >= launches and self.installation.launches(),
                            5, message="the fake agent's launch record")[-1]
        return status, launch

    def test_status_goes_ready_restart_answers_starting_and_closing_the_window_kills_the_agent(self):
        self.session.open("/")
        status, first = self.wait_ready(1)
        self.assertEqual(status, {"state": "ready", "origin": f"http://127.0.0.1:{first['port']}", "error": None,
                                  "logPath": str(self.installation.log_path), "restarts": 0})
        self.assertEqual(first["exitOnStdinClose"], "1")
        shell_pid = first["parentPid"]
        self.assertTrue(process_exists(shell_pid))

        restarted = self.session.call("restart_agent")["value"]
        self.assertEqual(restarted, {"state": "starting", "origin": status["origin"], "error": None,
                                     "logPath": str(self.installation.log_path), "restarts": 0})
        self.assertFalse(process_exists(first["pid"]), "the old agent is gone before the reply")

        status, second = self.wait_ready(2)
        self.assertNotEqual(second["pid"], first["pid"])
        self.assertEqual(status["origin"], f"http://127.0.0.1:{second['port']}")

        # Closing the only window ends the event loop; the exit handler kills and reaps the agent.
        self.session.driver.close()
        wait_until(lambda: not process_exists(shell_pid), 15, message="the shell to exit")
        self.assertFalse(process_exists(second["pid"]))
        output = self.installation.shell_output()
        self.assertIn(f"[agent] stopping (pid {second['pid']})\n", output)
        self.assertEqual(output.count("[agent] stopping"), 1)

    def test_the_page_hears_when_the_agent_becomes_ready_and_reads_the_new_status(self):
        self.session.open("/")
        self.wait_ready(1)
        self.session.driver.execute_script(
            """window.heard = [];
               window.addEventListener('nerio-agent-status',
                 () => window.__NERIO__.invoke('agent_status', {}).then((s) => window.heard.push(s.state)));""")
        self.session.call("restart_agent")
        heard = wait_until(lambda: "ready" in (h := self.session.driver.execute_script("return window.heard")) and h,
                           20, message="the page to hear that the restarted agent is ready")
        self.assertEqual(heard[-1], "ready")
        self.assertTrue(set(heard) <= {"starting", "ready"}, heard)


class AgentExportTest(unittest.TestCase):
    """An export from the (fake) agent: saved by the shell into Downloads as it streams, with its progress, its end
    and Stop told to the page; every other address of the agent stays out of the window."""

    def setUp(self):
        self.installation, self.session = open_window(self, FIXTURE_SHELL, with_agent=True)
        self.session.open("/")
        self.origin = wait_until(lambda: (s := self.session.status())["state"] == "ready" and s["origin"], 20,
                                 message="the agent to become ready")
        # The page's record of what the shell told it.
        self.session.driver.execute_script("""
            window.shellEvents = [];
            for (const type of ['nerio-download', 'nerio-download-progress'])
              addEventListener(type, (e) => window.shellEvents.push({ type, ...e.detail }));""")
        self.export = f"{self.origin}/api/v1/clusters/0c6e5a52-5d2e-4b8e-9d43-1f0a2b3c4d5e/topics/orders.v1/messages/export"

    def follow(self, url):
        self.session.driver.execute_script("""
            const link = document.createElement('a');
            link.href = arguments[0];
            link.click();""", url)

    def events(self, type=None):
        return [e for e in self.session.driver.execute_script("return window.shellEvents")
                if type is None or e["type"] == type]

    def ended(self):
        return wait_until(lambda: self.events("nerio-download"), 20, message="the end of the download")[0]

    def requests(self):
        return [r["target"] for r in self.installation.records("requests.jsonl")]

    def test_an_export_is_saved_in_downloads_with_its_bytes_and_where_it_went(self):
        url = self.export + "?format=ndjson&lines=3000"
        self.follow(url)
        end = self.ended()
        saved = self.installation.downloads / "fixture-export.ndjson"
        expected = b"".join(b'{"offset":%d}\n' % i for i in range(3000))
        self.assertEqual(saved.read_bytes(), expected)
        progress = self.events("nerio-download-progress")
        self.assertEqual(progress[0]["received"], 0, "numbered before its first byte")
        self.assertEqual(progress[-1]["received"], len(expected))
        self.assertEqual({(e["id"], e["url"]) for e in progress}, {(end["id"], url)})
        self.assertEqual(end, {"type": "nerio-download", "id": end["id"], "url": url,
                               "path": "~/Downloads/fixture-export.ndjson"})
        self.assertEqual(self.session.driver.current_url, APP + "/", "the console stays in the window")
        self.assertEqual(self.session.call("cancel_download", {"id": end["id"]})["value"], {"cancelled": False})

    def test_stop_cancels_the_running_export_and_removes_its_partial_file(self):
        url = self.export + "?format=ndjson&endless=1"
        self.follow(url)
        running = wait_until(lambda: [e for e in self.events("nerio-download-progress") if e["received"] > 0], 20,
                             message="bytes written")[-1]
        downloads = self.installation.downloads
        wait_until(lambda: downloads.exists() and any(downloads.iterdir()), 10, message="the partial file")
        self.assertEqual(self.session.call("cancel_download", {"id": running["id"]})["value"], {"cancelled": True})
        end = self.ended()
        self.assertEqual(end, {"type": "nerio-download", "id": running["id"], "url": url, "stopped": True})
        closed = wait_until(lambda: self.installation.records("export-closed.jsonl"), 10,
                            message="the agent to see the export's connection close")
        self.assertEqual([c["target"] for c in closed], [url[len(self.origin):]])
        self.assertEqual(list(downloads.iterdir()), [], "the partial file is removed")
        self.assertEqual(self.session.call("cancel_download", {"id": running["id"]})["value"], {"cancelled": False})

    def test_an_export_that_breaks_off_fails_and_leaves_no_file(self):
        url = self.export + "?format=csv&broken=1"
        self.follow(url)
        end = self.ended()
        self.assertEqual(set(end), {"type", "id", "url", "error"})
        self.assertTrue(end["error"])
        self.assertEqual(list(self.installation.downloads.iterdir()), [])

    def test_an_export_the_agent_refuses_is_a_failure_and_leaves_no_file(self):
        for status in (404, 502):
            with self.subTest(status):
                url = self.export + f"?format=ndjson&status={status}"
                self.follow(url)
                end = wait_until(lambda: [e for e in self.events("nerio-download") if e["url"] == url], 20,
                                 message="the end of the download")[0]
                # The agent's error answer is never saved as the file.
                self.assertEqual(end, {"type": "nerio-download", "id": end["id"], "url": url, "error": "Refused"})
                self.assertFalse(self.installation.downloads.exists() and any(self.installation.downloads.iterdir()))

    def test_other_addresses_of_the_agent_stay_out_of_the_window(self):
        port = self.origin.rsplit(":", 1)[1]
        refused = [
            f"{self.origin}/api/v1/clusters/c1/topics/orders/messages?format=ndjson",
            f"{self.origin}/api/v1/clusters/c1/topics/orders/messages/search?format=ndjson",
            f"{self.origin}/api/v1/clusters/c1/topics/a%2Fb/messages/export?format=ndjson",
            f"{self.origin}/api/v1/clusters/c1/topics/orders/messages/export/../../../../connections",
            f"http://localhost:{port}/api/v1/clusters/c1/topics/orders/messages/export?format=ndjson",
            f"http://user@127.0.0.1:{port}/api/v1/clusters/c1/topics/orders/messages/export?format=ndjson",
        ]
        for url in refused:
            self.follow(url)
        # One export after them: once it has ended, each refused address would have been asked before it.
        self.follow(self.export + "?format=ndjson&lines=1")
        self.ended()
        self.assertEqual(self.requests(), ["/api/v1/clusters/0c6e5a52-5d2e-4b8e-9d43-1f0a2b3c4d5e/topics/orders.v1"
                                           "/messages/export?format=ndjson&lines=1"])
        self.assertEqual(len(self.events("nerio-download")), 1)
        self.assertEqual(self.session.driver.current_url, APP + "/")


class ShellProcessTest(unittest.TestCase):
    """The executable started the ordinary way, as a user would."""

    def start_shell(self, installation, env):
        shell = subprocess.Popen([str(installation.binary)], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        streams = {"out": [], "err": []}
        readers = [threading.Thread(target=lambda s=stream, k=key: streams[k].extend(s), daemon=True)
                   for key, stream in (("out", shell.stdout), ("err", shell.stderr))]
        for reader in readers:
            reader.start()

        def finish(timeout=20):
            shell.wait(timeout=timeout)
            for reader in readers:
                reader.join(timeout)
            shell.stdout.close()
            shell.stderr.close()
            return "".join(streams["out"]), "".join(streams["err"])

        return shell, streams, finish

    def start_and_wait_for_the_page(self, installation):
        shell, streams, finish = self.start_shell(installation, installation.env)
        try:
            launch = wait_until(installation.launches, 20, message="the agent launch")[0]
            # The fixture's entry script logs to the page console, which the shell writes to standard error.
            wait_until(lambda: any("fixture console: main script ran" in line for line in streams["err"]), 20,
                       message="the start page's script")
        except BaseException:
            shell.kill()
            finish()
            raise
        return shell, launch, streams, finish

    def test_opens_the_embedded_start_page_and_closing_the_window_stops_the_agent(self):
        installation = Installation(FIXTURE_SHELL, with_agent=True)
        self.addCleanup(installation.cleanup)
        shell, launch, _, finish = self.start_and_wait_for_the_page(installation)
        try:
            # Without a window manager GTK now and then drops a close request that comes early; ask again,
            # as a user would click again.
            def closed():
                if shell.poll() is not None:
                    return True
                close_window_of(shell.pid)
                return wait_for_exit(shell, 2)

            wait_until(closed, 20, step=0, message="the shell to exit after its window was closed")
        finally:
            try:
                out, err = finish()
            except subprocess.TimeoutExpired:
                shell.kill()
                raise
        self.assertEqual(shell.returncode, 0, err)
        self.assertIn(f"[agent] logging to {installation.log_path}\n", out)
        self.assertIn(f"[agent] started (pid {launch['pid']}) on port {launch['port']}\n", out)
        self.assertIn(f"[agent] stopping (pid {launch['pid']})\n", out)
        self.assertFalse(process_exists(launch["pid"]))
        self.assertEqual(installation.stdin_closed(), [], "the agent is killed before its stdin closes")
        self.assertIn("nerio://localhost/index.html", err)  # the start page is the embedded index.html
        self.assertIn("Refused to execute a script", err)  # the fixture page's inline script

    def test_a_shell_killed_from_outside_leaves_the_agent_to_see_its_stdin_close(self):
        installation = Installation(FIXTURE_SHELL, with_agent=True)
        self.addCleanup(installation.cleanup)
        shell, launch, _, finish = self.start_and_wait_for_the_page(installation)
        shell.send_signal(signal.SIGTERM)
        out, _ = finish()
        self.assertEqual(shell.returncode, -signal.SIGTERM)
        self.assertNotIn("[agent] stopping", out)
        wait_until(lambda: launch["pid"] in installation.stdin_closed(), 10, message="the agent's stdin to close")
        self.assertTrue(process_exists(launch["pid"]), "the shell sent the agent no signal")

    def test_a_crashed_web_process_reloads_the_console_a_few_times_then_gives_up(self):
        installation = Installation(FIXTURE_SHELL, with_agent=True)
        self.addCleanup(installation.cleanup)
        shell, _, streams, finish = self.start_and_wait_for_the_page(installation)

        def loads():
            return sum(line.count("fixture console: main script ran") for line in list(streams["err"]))

        try:
            for crash in range(1, 5):
                ran = loads()
                web = wait_until(lambda: web_processes_of(shell.pid), 10, message="the web process")
                for pid in web:
                    os.kill(pid, signal.SIGKILL)
                if crash <= 3:
                    wait_until(lambda: loads() > ran, 20, message=f"the console to load again after crash {crash}")
                    self.assertIn(f"the console's web process crashed; reloading the console ({crash} of 3)",
                                  "".join(streams["err"]))
            wait_until(lambda: "crashed 4 times in a row; not reloading it again" in "".join(streams["err"]),
                       10, message="the shell to give up")
            time.sleep(2.0)  # a reload, were one started anyway, has had time to run the page's script
            self.assertEqual(loads(), ran, "the console is not loaded again after the last crash")
            self.assertEqual(web_processes_of(shell.pid), [], "no web process is started again")
            self.assertIsNone(shell.poll(), "the shell stays open with its message")
        finally:
            shell.kill()
            finish()

    def test_a_second_start_raises_the_running_window_and_launches_nothing(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, text=True)
        self.addCleanup(bus.stdout.close)
        self.addCleanup(bus.wait)
        self.addCleanup(bus.kill)
        address = bus.stdout.readline().strip()
        installation = Installation(FIXTURE_SHELL, with_agent=True)
        self.addCleanup(installation.cleanup)
        installation.env["DBUS_SESSION_BUS_ADDRESS"] = address
        installation.env["NO_AT_BRIDGE"] = "1"  # no accessibility bus to start on the private session bus
        first, launch, first_streams, finish_first = self.start_and_wait_for_the_page(installation)
        try:
            second, _, finish_second = self.start_shell(installation, installation.env)
            out, err = finish_second(timeout=15)
            self.assertEqual(second.returncode, 0, err)
            self.assertEqual(out, "[window] Nerio is already running; its window was brought to the front\n")
            wait_until(lambda: "[window] another start of Nerio brought this window to the front" in
                       "".join(first_streams["out"]), 10, message="the first window to be raised")
            self.assertEqual([l["pid"] for l in installation.launches()], [launch["pid"]], "one agent only")
            self.assertIsNone(first.poll())
        finally:
            first.kill()
            finish_first()

    def test_without_a_display_building_fails_with_the_fatal_text(self):
        installation = Installation(FIXTURE_SHELL, with_agent=True)
        self.addCleanup(installation.cleanup)
        env = {k: v for k, v in installation.env.items() if k != "DISPLAY"}
        shell, _, finish = self.start_shell(installation, env)
        out, err = finish()
        self.assertEqual(shell.returncode, 1)
        self.assertTrue(err.startswith("error while building the Nerio desktop app: "), err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertEqual(out, "")
        self.assertEqual(installation.launches(), [], "no agent before the application is built")


class ZoomKeysTest(unittest.TestCase):
    """Real key presses on the X display reach the window as a user's would."""

    def test_ctrl_plus_minus_and_zero_zoom_the_console(self):
        from Xlib import X, XK, display
        from Xlib.ext import xtest

        _, session = open_window(self, FIXTURE_SHELL, with_agent=False)
        session.open("/")
        width = lambda: session.driver.execute_script("return window.innerWidth")
        normal = width()

        screen = display.Display()
        self.addCleanup(screen.close)
        shell_pid = session.shell_pid()
        window = wait_until(lambda: shown_window_of(screen, shell_pid), 10, message="the shell's window")
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        screen.sync()

        def press(*names):
            codes = [screen.keysym_to_keycode(XK.string_to_keysym(name)) for name in names]
            for code in codes:
                xtest.fake_input(screen, X.KeyPress, code)
            for code in reversed(codes):
                xtest.fake_input(screen, X.KeyRelease, code)
            screen.sync()

        press("Control_L", "plus")
        wait_until(lambda: width() < normal, 5, message="the console to zoom in")
        press("Control_L", "0")
        wait_until(lambda: width() == normal, 5, message="the zoom to reset")
        press("Control_L", "minus")
        wait_until(lambda: width() > normal, 5, message="the console to zoom out")
        press("Control_L", "0")
        press("Control_L", "KP_Add")
        wait_until(lambda: width() < normal, 5, message="the keypad's plus to zoom in")


class WebEngineSettingsTest(unittest.TestCase):
    """The console gets only the parts of the web engine it uses: what the page can see of the settings."""

    def test_no_webgl_media_or_audio_and_no_back_forward_page_cache(self):
        _, session = open_window(self, FIXTURE_SHELL, with_agent=False)
        session.open("/")
        features = session.driver.execute_script("""
            const canvas = document.createElement('canvas');
            return {
              webgl: !!(canvas.getContext('webgl') || canvas.getContext('webgl2')),
              video: typeof HTMLMediaElement !== 'undefined' && document.createElement('video') instanceof HTMLMediaElement,
              audio: typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined',
              mediaStream: !!(navigator.mediaDevices && navigator.mediaDevices.getUserMedia),
              encryptedMedia: typeof navigator.requestMediaKeySystemAccess === 'function',
            };""")
        self.assertEqual(features, {"webgl": False, "video": False, "audio": False, "mediaStream": False,
                                    "encryptedMedia": False})

        # Back to a page left a moment ago: with a page cache the same document, script state and all, would
        # be shown again; without one the page is loaded afresh.
        session.driver.execute_script("window.leftBehind = true")
        session.open("/clusters")
        session.driver.back()
        wait_until(lambda: session.driver.execute_script(
            "return location.pathname === '/' && document.readyState === 'complete'"), 10, message="the first page again")
        self.assertIsNone(session.driver.execute_script("return window.leftBehind"))


@unittest.skipIf(SHIPPED_SHELL is None, "the shipped executable was not built")
class ShippedConsoleTest(unittest.TestCase):
    """The real console build, embedded in the shipped executable, passes its own content policy."""

    def test_the_console_starts_in_the_window(self):
        _, session = open_window(self, SHIPPED_SHELL, with_agent=True)
        session.driver.get(APP + "/")
        wait_until(lambda: session.driver.execute_script(
            "const root = document.querySelector('app-root'); return !!root && root.children.length > 0"),
            15, message="the console to render")
        self.assertEqual(session.driver.execute_script("return typeof window.__NERIO__.invoke"), "function")


if __name__ == "__main__":
    unittest.main(verbosity=2)
