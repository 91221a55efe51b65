#!/usr/bin/python3
"""Start-up time and memory of the Nerio window, beside Debian's Chromium showing the same console files.

For each run the program is started on a private Xvfb whose framebuffer is mapped from a file, so the screen
can be watched without touching the programs: "first paint" is the first moment at which most of a grid of
points inside the window already shows the colours the window settles on (the console's own background and
content), measured from the instant the process was started. After the page has sat idle, the resident
memory (RSS) and proportional set size (PSS, shared pages split between processes) of the whole process tree
are summed: the shell with its WebKit web and network processes, Chromium with its renderer, GPU and utility
processes.

  bench/startup.py [--runs N] [--idle SECONDS] [--shell PATH] [--console DIR]

Figures go to standard output; nothing is asserted."""

import argparse
import functools
import http.server
import mmap
import os
import shutil
import signal
import statistics
import struct
import subprocess
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SHELL_DIR = HERE.parent
WIDTH, HEIGHT = 1280, 820


class Screen:
    """A private Xvfb whose framebuffer (XWD format) is readable from a file."""

    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="nerio-bench-fb-"))
        for number in range(170, 250):
            if not Path(f"/tmp/.X11-unix/X{number}").exists() and not Path(f"/tmp/.X{number}-lock").exists():
                break
        self.display = f":{number}"
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1920x1080x24", "-fbdir",
                                         str(self.dir), "-br", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        framebuffer = self.dir / "Xvfb_screen0"
        while not (Path(f"/tmp/.X11-unix/X{number}").exists() and framebuffer.exists()):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.process.kill()
                self.process.wait()
                raise RuntimeError(f"Xvfb did not start on {self.display}")
            time.sleep(0.05)
        file = open(framebuffer, "rb")
        self.map = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
        header = struct.unpack(">25I", self.map[:100])
        header_size, bits_per_pixel, bytes_per_line, ncolors = header[0], header[11], header[12], header[19]
        if bits_per_pixel != 32:
            raise RuntimeError("expected a 32-bit framebuffer")
        self.offset = header_size + 12 * ncolors
        self.stride = bytes_per_line
        # A 24 × 16 grid over the window's area, away from its edges.
        self.points = [(int(WIDTH * (i + 0.5) / 24), int(HEIGHT * (j + 0.5) / 16)) for i in range(24) for j in range(16)]

    def sample(self):
        m, offset, stride = self.map, self.offset, self.stride
        return tuple(m[offset + y * stride + 4 * x: offset + y * stride + 4 * x + 3] for x, y in self.points)

    def close(self):
        self.map.close()
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def process_tree(pid):
    """The pid and all its descendants."""
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry.name))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def process_memory(pids, exclude=()):
    """[(name, figures)] of the processes still running, in KiB from /proc/PID/smaps_rollup: Rss, Pss, USS (the
    pages only this process maps, clean or dirty) and Private_Dirty (what it wrote itself: heaps, relocated
    library data). PSS and USS share a library's pages with every process that maps it, so another WebKit or
    Chromium running on the machine lowers them; Private_Dirty does not move with other programs."""
    found = []
    for pid in pids:
        try:
            name = Path(f"/proc/{pid}/comm").read_text().strip()
            if name in exclude:
                continue
            rollup = {}
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
                key, _, value = line.partition(":")
                rollup[key] = int(value.split()[0])
        except (OSError, ValueError, IndexError):
            continue
        if rollup.get("Rss"):
            found.append((name, {"Rss": rollup["Rss"], "Pss": rollup["Pss"], "Private_Dirty": rollup["Private_Dirty"],
                                 "USS": rollup["Private_Clean"] + rollup["Private_Dirty"]}))
    return found


def memory(pids, exclude=()):
    """(RSS, PSS) in KiB summed over the processes, and their names."""
    found = process_memory(pids, exclude)
    return (sum(f["Rss"] for _, f in found), sum(f["Pss"] for _, f in found), [name for name, _ in found])


def other_engines(pids):
    """Names of the processes outside pids that map WebKitGTK's or Chromium's code: they share library pages with
    a measured window, and so lower its PSS."""
    names = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) not in pids:
            try:
                maps = (entry / "maps").read_text()
                if "/libwebkit2gtk-" in maps or "/usr/lib/chromium/chromium" in maps:
                    names.append((entry / "comm").read_text().strip())
            except OSError:
                continue
    return names


def measure(screen, command, env, idle, exclude=()):
    """Starts the program, watches the screen until it settles, then samples memory and stops it."""
    frames = []
    blank = screen.sample()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    deadline = start + 30
    while time.monotonic() < deadline:
        frames.append((time.monotonic() - start, screen.sample()))
        time.sleep(0.004)
        # Stop watching once the picture has changed and then held (nearly) still for two seconds; a spinner
        # may keep turning.
        if frames[-1][0] > 2.5 and frames[-1][1] != blank:
            earlier = next(f[1] for f in frames if f[0] >= frames[-1][0] - 2.0)
            if sum(a == b for a, b in zip(earlier, frames[-1][1])) >= 0.97 * len(earlier):
                break
    final = frames[-1][1]
    first_paint = None
    for moment, sample in frames:
        if sum(1 for a, b, c in zip(sample, final, blank) if a == b and b != c) >= 0.5 * sum(
                1 for b, c in zip(final, blank) if b != c):
            first_paint = moment
            break
    time.sleep(idle)
    rss, pss, names = memory(process_tree(process.pid), exclude)
    stop(process)
    return first_paint, rss, pss, names


def stop(process):
    """Ends a program started in a session of its own, with everything it started, and lets the screen clear."""
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    time.sleep(0.5)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".js": "text/javascript",
                      ".woff2": "font/woff2"}

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=5.0, help="seconds the page sits idle before memory is read")
    parser.add_argument("--shell", type=Path, default=SHELL_DIR / "build" / "nerio")
    parser.add_argument("--console", type=Path, default=SHELL_DIR.parent / "dist" / "nerio-web" / "browser")
    parser.add_argument("--shell-env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for the shell only, e.g. WEBKIT_DISABLE_COMPOSITING_MODE=1")
    args = parser.parse_args()

    chromium = shutil.which("chromium")
    if not chromium:
        raise SystemExit("Debian's chromium is needed for the comparison: apt-get install chromium")
    if not args.shell.exists():
        raise SystemExit(f"{args.shell} is missing: build the shell first (desktop/shell/test.sh or scripts/run.sh)")

    work = Path(tempfile.mkdtemp(prefix="nerio-bench-"))
    # An installed copy whose "agent" only sleeps: the console waits on its start-up screen, and no JVM
    # competes for the two cores.
    (work / "bin").mkdir()
    shutil.copy2(args.shell, work / "bin" / "nerio")
    agent = work / "lib" / "nerio" / "agent"
    (agent / "runtime" / "bin").mkdir(parents=True)
    (agent / "nerio-agent.jar").write_bytes(b"")
    java = agent / "runtime" / "bin" / "java"
    java.write_text("#!/bin/sh\nexec sleep 600\n")
    java.chmod(0o755)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(QuietHandler, directory=str(args.console)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/"

    screen = Screen()
    results = {"nerio": [], "chromium": []}
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "JAVA_HOME")}
        env.update(DISPLAY=screen.display, HOME=str(work / "home"), XDG_STATE_HOME=str(work / "state"),
                   XDG_DATA_HOME=str(work / "data"), XDG_CACHE_HOME=str(work / "cache"))
        nerio = [str(work / "bin" / "nerio")]
        shell_env = dict(env, **dict(item.split("=", 1) for item in args.shell_env))
        browser = [chromium, f"--app={url}", f"--user-data-dir={work / 'chromium'}", f"--window-size={WIDTH},{HEIGHT}",
                   "--window-position=0,0", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--no-default-browser-check", "--password-store=basic"]
        # One unmeasured start of each warms the page cache.
        measure(screen, nerio, shell_env, 0.5, exclude=("sleep",))
        measure(screen, browser, env, 0.5)
        for _ in range(args.runs):
            results["nerio"].append(measure(screen, nerio, shell_env, args.idle, exclude=("sleep",)))
            results["chromium"].append(measure(screen, browser, env, args.idle))
    finally:
        screen.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    def median(name, index):
        values = [r[index] for r in results[name] if r[index] is not None]
        return statistics.median(values) if values else float("nan")

    if args.shell_env:
        print("shell environment: " + " ".join(args.shell_env))
    print(f"console: {args.console} ({sum(1 for p in args.console.rglob('*') if p.is_file())} files); "
          f"{args.runs} runs each after one warm-up; medians")
    print(f"{'':10} {'first paint':>12} {'RSS (tree)':>12} {'PSS (tree)':>12}  processes")
    for name in ("nerio", "chromium"):
        names = sorted(set(results[name][-1][3]))
        print(f"{name:10} {median(name, 0) * 1000:>9.0f} ms {median(name, 1) / 1024:>9.1f} MiB "
              f"{median(name, 2) / 1024:>9.1f} MiB  {len(results[name][-1][3])}: {', '.join(names)}")
    for index, label in ((0, "first paint"), (1, "RSS"), (2, "PSS")):
        print(f"ratio nerio/chromium, {label}: {median('nerio', index) / median('chromium', index):.2f}")
    for name in ("nerio", "chromium"):
        print(f"{name} first paint per run (ms): " +
              ", ".join("-" if r[0] is None else f"{r[0] * 1000:.0f}" for r in results[name]))


if __name__ == "__main__":
    main()
