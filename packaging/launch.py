"""Launch to a settled cluster list, and the memory of the window's process tree without the agent: the installed
package, the developer build, and Chromium's app window on the same console with its agent already running; with
before_root set (bench.sh's NERIO_BENCH_BEFORE), another package too, mounted at /opt/nerio for its own runs.

Run by packaging/bench.sh inside a private network namespace (so port 8090, which the console outside the
shell talks to, is free and no other agent answers) with the package mounted at /opt/nerio. Each program starts
on a private Xvfb whose framebuffer is watched (desktop/shell/bench/startup.py): "settled" is the last change of
the picture, counted from the start of the process, once the agent is known to be up and the picture has then
held still for two seconds. After that the page sits idle and the memory of the process tree is read, leaving
out the agent (java): PSS, USS and private dirty pages, in total and per process. An empty WebKitGTK window
(WebKit's own MiniBrowser on about:blank, when installed) shows what the engine costs before any page. Rounds are
interleaved; medians are printed. Nothing is asserted.

PSS splits a shared library's pages among all the processes that map it: another WebKit or Chromium running on
the machine lowers the window's PSS by up to 80 MiB, so such processes are counted and named with the figures.
Private dirty pages (heaps, relocated library data) do not depend on them."""

import contextlib
import functools
import glob
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "desktop" / "shell" / "bench"))
from startup import WIDTH, HEIGHT, QuietHandler, Screen, other_engines, process_memory, process_tree, stop  # noqa: E402

STILL = 2.0      # seconds without a change that count as settled
GIVE_UP = 60.0   # seconds after which a run is abandoned
SAME = 0.99      # share of sampled points that must match for two pictures to count as the same
EMPTY_WEBKIT = "WebKitGTK alone, about:blank"


def same(a, b):
    return sum(x == y for x, y in zip(a, b)) >= SAME * len(a)


def health(port):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/actuator/health", timeout=1) as answer:
            return 200 <= answer.status < 300
    except OSError:
        return False


def measure(screen, command, env, idle, agent_up, exclude=()):
    """Starts the program; answers (settled seconds, [(process name, memory figures)], names of other WebKit and
    Chromium processes running meanwhile, its output) and stops it. agent_up(out) tells whether the program's
    agent is ready, from what the program has written so far."""
    out = tempfile.NamedTemporaryFile(prefix="nerio-launch-", suffix=".out", delete=False)
    blank = screen.sample()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    last, last_change, up = blank, None, False
    while time.monotonic() - start < GIVE_UP:
        now = time.monotonic() - start
        sample = screen.sample()
        if not same(sample, last):
            last, last_change = sample, now
        up = up or agent_up(Path(out.name))
        if up and last_change is not None and last != blank and now - last_change >= STILL:
            break
        time.sleep(0.004)
    settled = last_change if up and last != blank and time.monotonic() - start < GIVE_UP else None
    time.sleep(idle)
    tree = process_tree(process.pid)
    processes, others = process_memory(tree, exclude), other_engines(set(tree))
    stop(process)
    out.close()
    log = Path(out.name).read_text(errors="replace")
    os.unlink(out.name)
    return settled, processes, others, log


@contextlib.contextmanager
def installed(root):
    """With a folder: that package is the one at /opt/nerio while the block runs (this mount namespace only)."""
    if not root:
        yield
        return
    subprocess.run(["mount", "--bind", root, "/opt/nerio"], check=True)
    try:
        yield
    finally:
        # Lazily: a stopped program's last child may still hold a file of it for a moment.
        subprocess.run(["umount", "--lazy", "/opt/nerio"], check=True)


def main():
    runs = int(os.environ.get("runs", "5"))
    idle = float(os.environ.get("idle", "3"))
    bootstrap = os.environ.get("bootstrap", "127.0.0.1:9092")  # only saved, never reached
    dev_shell = Path(os.environ["dev_shell"])
    console = Path(os.environ["console"])
    chromium = shutil.which("chromium")
    if not chromium:
        raise SystemExit("Debian's chromium is needed for the comparison: apt-get install chromium")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)

    work = Path(tempfile.mkdtemp(prefix="nerio-launch-"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(console)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/"

    def home(name):
        base = work / name
        return dict(HOME=str(base), XDG_STATE_HOME=str(base / "state"), XDG_DATA_HOME=str(base / "data"),
                    XDG_CACHE_HOME=str(base / "cache"), XDG_CONFIG_HOME=str(base / "config"))

    base_env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    # The saved connection is made on the first start ("Local Kafka"); later starts find it.
    base_env.update(NERIO_AGENT_DEFAULT_CLUSTER=bootstrap, NO_AT_BRIDGE="1")
    shell_env = dict(base_env)
    if os.environ.get("NERIO_BENCH_STEPS"):  # the shell's launch steps, printed for the last round
        shell_env["G_MESSAGES_DEBUG"] = "nerio"
    java_home = os.environ["java_home"]

    # Chromium's agent: the package's, on the port the console outside the shell looks at, up before the rounds.
    agent_env = dict(base_env, **home("chromium-agent"), NERIO_AGENT_PORT="8090", NERIO_EXIT_ON_STDIN_CLOSE="1",
                     NERIO_AGENT_ALLOWED_ORIGINS=url.rstrip("/"))
    agent = subprocess.Popen(["/opt/nerio/lib/nerio/agent/runtime/bin/java", "-jar",
                              "/opt/nerio/lib/nerio/agent/nerio-agent.jar"], env=agent_env, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while not health(8090):
        if time.monotonic() > deadline or agent.poll() is not None:
            raise SystemExit("Chromium's agent did not start")
        time.sleep(0.05)

    def shell_ready(out):
        return "[agent] ready on" in out.read_text(errors="replace")

    screen = Screen()
    package = (["/opt/nerio/bin/nerio"], dict(shell_env, **home("package")), shell_ready, ("java",))
    programs = {"package (/opt/nerio/bin/nerio)": package}
    if os.environ.get("before_root"):  # another package, measured in the same rounds at the same path
        programs["package before"] = (*package[:1], dict(shell_env, **home("before")), *package[2:],
                                      os.environ["before_root"])
    programs.update({
        "dev build (plain jar)": ([str(dev_shell)], dict(shell_env, **home("dev"), JAVA_HOME=java_home), shell_ready, ("java",)),
        "chromium --app, agent up": ([chromium, f"--app={url}", f"--user-data-dir={work / 'chromium'}",
                                      f"--window-size={WIDTH},{HEIGHT}", "--window-position=0,0", "--no-sandbox",
                                      "--disable-gpu", "--disable-quic", "--no-first-run",
                                      "--disable-background-networking", "--disable-component-update",
                                      "--disable-sync", "--no-default-browser-check", "--password-store=basic"],
                                     dict(base_env, **home("chromium")), lambda out: True, ()),
    })
    mini_browser = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))
    if mini_browser:
        programs[EMPTY_WEBKIT] = ([mini_browser[0], "about:blank"], dict(base_env, **home("minibrowser")),
                                  lambda out: True, ())
    results = {name: [] for name in programs}
    logs, others = {}, set()
    try:
        for name, (command, env, up, exclude, *root) in programs.items():  # one unmeasured start each warms the caches
            env["DISPLAY"] = screen.display
            with installed(root[0] if root else None):
                measure(screen, command, env, 0.5, up, exclude)
        for _ in range(runs):
            for name, (command, env, up, exclude, *root) in programs.items():
                with installed(root[0] if root else None):
                    settled, processes, engines, log = measure(screen, command, env, idle, up, exclude)
                results[name].append((settled, processes))
                logs[name] = log
                others.update(engines)
    finally:
        screen.close()
        server.shutdown()
        agent.stdin.close()
        agent.wait(30)
        shutil.rmtree(work, ignore_errors=True)

    def median(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else float("nan")

    def total(name, figure):
        return median([sum(f[figure] for _, f in processes) for _, processes in results[name]]) / 1024

    def settled(name):
        return median([r[0] for r in results[name]])

    chromium_name = "chromium --app, agent up"
    print(f"{'window':<32} {'launch → settled list':>22} {'PSS (tree, no agent)':>21} {'USS':>9} {'private dirty':>14}"
          f"   ({runs} interleaved rounds, medians)")
    for name in programs:
        print(f"{name:<32} {settled(name):>20.2f} s {total(name, 'Pss'):>17.0f} MiB {total(name, 'USS'):>5.0f} MiB "
              f"{total(name, 'Private_Dirty'):>10.0f} MiB   runs: "
              f"{', '.join('-' if r[0] is None else f'{r[0]:.2f}' for r in results[name])}")
    for name in [name for name in programs if name not in (chromium_name, EMPTY_WEBKIT)]:
        print(f"ratio {name} / chromium: launch {settled(name) / settled(chromium_name):.2f}×, "
              f"memory {total(name, 'Pss') / total(chromium_name, 'Pss'):.2f}×")
    if EMPTY_WEBKIT in programs:
        print(f"ratio {EMPTY_WEBKIT} / chromium: memory {total(EMPTY_WEBKIT, 'Pss') / total(chromium_name, 'Pss'):.2f}×")
    def of_process(name, process, figure):  # summed over the processes of that name, median over the rounds
        return median([sum(f[figure] for n, f in processes if n == process) or None
                       for _, processes in results[name]]) / 1024

    print("per process (MiB, medians): PSS / USS / private dirty")
    for name in programs:
        names = sorted({process for _, processes in results[name] for process, _ in processes})
        print(f"  {name}: " + "; ".join(
            f"{process} {of_process(name, process, 'Pss'):.0f} / {of_process(name, process, 'USS'):.0f} / "
            f"{of_process(name, process, 'Private_Dirty'):.0f}" for process in names))
    if others:
        print(f"other WebKit or Chromium processes ran during the rounds ({', '.join(sorted(others))}): they share "
              "library pages with the windows and lower PSS and USS; compare private dirty, or measure again alone")
    for name, log in logs.items():
        steps = [line for line in log.splitlines() if "[launch]" in line]
        if steps:
            print(f"{name}, last run's launch steps:\n  " + "\n  ".join(steps))


if __name__ == "__main__":
    main()
