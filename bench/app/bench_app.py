#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-app benchmark: start-up time, memory and idle CPU of the real Veltrop.

Runs the built binary under Xvfb with openbox (through tests/e2e/harness.py),
with 1, 20 and 50 stored notes, several times each, and prints medians (with
min and max) beside the goals:

  * start-up: from just before the process is started to the moment the last
    note window shows its text, drawn natively or by a page (the app's
    `veltrop: ready <uuid> <steady-ms>` lines, the veltrop.trace logging
    category, which the harness turns on);
  * memory: PSS of the app and all its descendants (QtWebEngineProcess
    children), summed from /proc/<pid>/smaps_rollup: once right when every
    note is shown, before the web engine starts (the app's `veltrop: engine`
    line; "n/a" when it had started already), and once --pss-at seconds
    after the start (default 10) with the pointer away from every note;
  * pointer rest to live editor: the pointer is moved onto notes drawn
    natively, one at a time, with the spare page loaded; from the move to the
    note's `veltrop: live <uuid> <steady-ms>` line (its page shows the text);
  * idle CPU (20 notes only): utime+stime of the app and its descendants over
    a quiet window, once with the pointer parked outside every note and once
    with it resting over a note.

With xpad installed (a plain-text sticky-notes program, Debian package
"xpad"), the same notes are also opened in xpad in the same run, one xpad run
after each Veltrop run, as a yardstick: its start-up time is from just before
its process is started to every pad window being mapped (xpad draws a pad's
text as its window maps), its memory the PSS of its process tree after the
same settle. --no-xpad leaves it out.

It measures; it does not pass or fail. Python 3 standard library only.
Run as root only in throw-away environments: the harness turns off the
QtWebEngine sandbox for the app it starts.

    python3 bench/app/bench_app.py --runs 5
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import harness  # noqa: E402  (needs the path above)
from harness import App, Display, wait_for  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
COLORS = ["default", "yellow", "orange", "rose", "purple", "blue", "teal", "graphite"]
# Seconds between 1970-01-01 and 2001-01-01: notes.json counts from 2001.
EPOCH_2001 = 978307200.0

GOAL_RATIO = {20: 1.3, 50: 1.6}  # start-up, as a multiple of xpad's
GOAL_PSS_MB = {20: 130.0, 50: 150.0}
GOAL_HOVER_MS = 150.0
GOAL_IDLE_CPU_PCT = 1.0


# --------------------------------------------------------------------------
# Notes

TITLES = ["Groceries", "Meeting notes", "Ideas for the weekend", "Reading list", "Trip to Lisbon",
          "Bug triage", "Recipe: lentil soup", "Gift ideas", "Release checklist", "Call the plumber",
          "Workout plan", "Books to return", "Garden", "Questions for the doctor", "Car service"]
WORDS = ("the a to and of remember check call buy send fix write review plan ask about before after "
         "monday friday tomorrow next week project budget draft email report slides kitchen window "
         "tickets train hotel milk eggs bread coffee apples rice notes meeting team design release "
         "version update backup photos invoice receipt library printer garden tomatoes basil").split()


def _sentence(rng, lo=5, hi=12):
    words = [rng.choice(WORDS) for _ in range(rng.randint(lo, hi))]
    return words[0].capitalize() + " " + " ".join(words[1:]) + "."


def _markdown(rng):
    """A few lines of Markdown, 300 to 600 characters."""
    target = rng.randint(300, 600)
    lines = [f"# {rng.choice(TITLES)}", ""]
    kinds = ["para", "bullets", "todo", "numbered", "quote", "sub"]
    last = "sub"
    while len("\n".join(lines)) < target:
        kind = rng.choice(kinds)
        if kind == "sub" and last == "sub":
            continue
        last = kind
        if kind == "para":
            text = _sentence(rng) + " " + _sentence(rng)
            if rng.random() < 0.4:
                w = rng.choice(WORDS)
                text = text.replace(f" {w} ", f" **{w}** ", 1)
            if rng.random() < 0.3:
                w = rng.choice(WORDS)
                text = text.replace(f" {w} ", f" *{w}* ", 1)
            lines += [text, ""]
        elif kind == "bullets":
            lines += [f"- {_sentence(rng, 2, 6)}" for _ in range(rng.randint(2, 4))] + [""]
        elif kind == "todo":
            lines += [f"- [{rng.choice(' x')}] {_sentence(rng, 2, 5)}" for _ in range(rng.randint(2, 3))] + [""]
        elif kind == "numbered":
            lines += [f"{i}. {_sentence(rng, 2, 6)}" for i in range(1, rng.randint(3, 5))] + [""]
        elif kind == "quote":
            lines += [f"> {_sentence(rng)}", ""]
        else:
            lines += [f"## {rng.choice(TITLES)}", ""]
    text = "\n".join(lines).strip()
    if len(text) > 600:  # cut at a line end, keeping at least 300 characters
        cut = text.rfind("\n", 300, 600)
        text = text[:cut if cut > 0 else 600].strip()
        if text.rsplit("\n", 1)[-1].startswith("## "):  # no heading left without a body
            text = text.rsplit("\n", 1)[0].strip()
    return text


def make_notes(count, seed):
    rng = random.Random(seed)
    now = time.time() - EPOCH_2001
    notes = []
    for _ in range(count):
        created = now - rng.uniform(3600, 90 * 86400)
        updated = min(now, created + rng.uniform(0, 5 * 86400))
        notes.append({"id": str(uuid.UUID(int=rng.getrandbits(128), version=4)).upper(),
                      "content": _markdown(rng),
                      "noteColor": rng.choice(COLORS),
                      "createdAt": round(created, 3), "updatedAt": round(updated, 3)})
    return notes


# --------------------------------------------------------------------------
# /proc

def _stat_fields(pid):
    """Fields of /proc/<pid>/stat after the command name (index 0 is field 3)."""
    with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
        data = f.read()
    return data[data.rindex(")") + 2:].split()


def process_tree(root):
    """root and all its descendants, by walking the ppid of every process."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            ppid = int(_stat_fields(name)[1])  # field 4
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(name))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def cpu_ticks(pids):
    """utime+stime (fields 14 and 15) summed over pids, in clock ticks."""
    total = 0
    for pid in pids:
        try:
            fields = _stat_fields(pid)
            total += int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return total


def memory_kb(pids):
    """(PSS, USS) summed over pids, in kB; USS is Private_Clean + Private_Dirty."""
    pss = uss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                        uss += int(line.split()[1])
        except (OSError, ValueError):
            pass
    return pss, uss


def other_instances(tree):
    """Processes of the app or its web engine outside tree: they share library
    pages with ours, which lowers our PSS."""
    mine = set(tree)
    count = 0
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) not in mine and command_name(name) in ("veltrop", "QtWebEngineProc"):
            count += 1
    return count


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return "?"


# --------------------------------------------------------------------------
# One run

def ready_times(app):
    """{UPPER uuid: ms} of the first ready line of each note."""
    times = {}
    for line in app.log_text().splitlines():
        if line.startswith("veltrop: ready "):
            parts = line.split()
            if len(parts) >= 4:
                times.setdefault(parts[2].upper(), int(parts[3]))
    return times


def engine_started(app):
    return any(line.startswith("veltrop: engine ") for line in app.log_text().splitlines())


def trace_lines(app, word):
    """[(UPPER uuid, ms)] of the app's `veltrop: <word> <uuid> <ms>` lines."""
    out = []
    for line in app.log_text().splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "veltrop:" and parts[1] == word:
            out.append((parts[2].upper(), int(parts[3])))
    return out


def live_now(app):
    state = {}
    for line in app.log_text().splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "veltrop:" and parts[1] in ("live", "native"):
            state[parts[2].upper()] = parts[1] == "live"
    return {k for k, v in state.items() if v}


def hover_to_live(app, display, args, log):
    """Pointer moved onto natively drawn notes in turn: ms to each one's live line."""
    delays = []
    park = (args.park_x, args.park_y)
    windows = app.note_windows()
    for w in windows:
        if len(delays) >= args.hover_notes:
            break
        app.move(*park)
        display.xdotool("windowraise", w)
        time.sleep(1.5)  # the spare page loaded, the stack settled
        x, y, width, height = app.geometry(w)
        hovered_before = len([line for line in app.log_text().splitlines() if line.startswith("veltrop: hovered ")])
        moved = time.monotonic() * 1000.0
        app.move(x + width // 2, y + height // 2)
        try:
            uid = wait_for(lambda: (h := [line.split()[2].upper() for line in app.log_text().splitlines()
                                          if line.startswith("veltrop: hovered ")])[hovered_before:] and h[-1],
                           timeout=5, what="note hovered")
        except AssertionError:
            continue
        if any(u == uid and ms < moved for u, ms in trace_lines(app, "live")) and uid in live_now(app):
            continue  # it had its editor already
        try:
            ms = wait_for(lambda: next((t for u, t in trace_lines(app, "live") if u == uid and t >= moved), None),
                          timeout=10, what="editor live")
        except AssertionError:
            log("    warning: no live editor within 10 s of the pointer's rest")
            continue
        delays.append(ms - moved)
    app.move(*park)
    return delays


def inside(point, rect):
    x, y = point
    rx, ry, rw, rh = rect
    return rx <= x < rx + rw and ry <= y < ry + rh


def thread_ticks(pids):
    """{(pid, tid): (process name, thread name, utime+stime)} of every thread of pids."""
    out = {}
    for pid in pids:
        proc = command_name(pid)
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                fields = _stat_fields(f"{pid}/task/{tid}")
                with open(f"/proc/{pid}/task/{tid}/comm", encoding="utf-8", errors="replace") as f:
                    name = f.read().strip()
                out[(pid, int(tid))] = (proc, name, int(fields[11]) + int(fields[12]))
            except (OSError, ValueError, IndexError):
                pass
    return out


def cpu_percent(app, seconds, log, label):
    """Percent of one core used by the app and its descendants over seconds;
    logs the threads that used any of it."""
    pids = process_tree(app.proc.pid)
    t0 = time.monotonic()
    c0 = cpu_ticks(pids)
    th0 = thread_ticks(pids)
    time.sleep(seconds)
    pids = sorted(set(pids) | set(process_tree(app.proc.pid)))
    c1 = cpu_ticks(pids)
    th1 = thread_ticks(pids)
    elapsed = time.monotonic() - t0
    busy = []
    for key, (proc, name, ticks) in th1.items():
        used = ticks - th0.get(key, (proc, name, 0))[2]
        if used > 0:
            busy.append((used, f"{proc}[{key[0]}]/{name}"))
    busy.sort(reverse=True)
    log(f"    {label}: " + (", ".join(f"{who} {100.0 * used / CLK_TCK / elapsed:.2f}%"
                                     for used, who in busy[:8]) or "no thread used a tick"))
    return 100.0 * (c1 - c0) / CLK_TCK / elapsed


def run_once(count, seed, args, log):
    notes = make_notes(count, seed)
    ids = {n["id"] for n in notes}
    display = Display()
    app = App(display, notes)
    result = {}
    try:
        display.xdotool("mousemove", "5", "5")  # pointer out of the way while windows appear
        start = time.monotonic()
        app.start()
        wait_for(lambda: ids <= set(ready_times(app)), timeout=args.timeout, interval=0.02,
                 what=f"{count} notes ready")
        engine_before = engine_started(app)
        pre = memory_kb(process_tree(app.proc.pid))
        if not engine_before and not engine_started(app):
            result["pss_pre_mb"] = pre[0] / 1024.0
        times = ready_times(app)
        result["ready_ms"] = max(times[i] for i in ids) - start * 1000.0
        if app.proc.poll() is not None:
            raise RuntimeError(f"app exited with {app.proc.returncode}")

        # Memory: sampled until --pss-at seconds after the start (and at least
        # the settle after ready), the pointer away; the last sample counts.
        samples = []
        end = max(time.monotonic() + args.mem_settle, start + args.pss_at)
        while True:
            samples.append(memory_kb(process_tree(app.proc.pid)))
            if time.monotonic() >= end:
                break
            time.sleep(0.5)
        result["pss_mb"] = samples[-1][0] / 1024.0
        result["uss_mb"] = samples[-1][1] / 1024.0
        tree = process_tree(app.proc.pid)
        result["procs"] = len(tree)
        result["others"] = other_instances(tree)

        if args.hover_notes > 0:
            result["hover_ms"] = hover_to_live(app, display, args, log)

        if args.cpu and count == args.cpu_notes:
            windows = wait_for(lambda: len(app.note_windows()) >= count and app.note_windows(),
                               timeout=10, what="note windows")
            rects = [app.geometry(w) for w in windows]
            park = (args.park_x, args.park_y)
            if any(inside(park, r) for r in rects):
                log(f"    warning: park point {park} is inside a note window")
            app.move(*park)
            time.sleep(args.cpu_settle)
            result["cpu_idle"] = cpu_percent(app, args.cpu_seconds, log, "threads, pointer outside")

            # Rest the pointer over the topmost note (they open stacked at one place).
            active = app.active_window()
            target = active if active in windows else windows[-1]
            x, y, w, h = app.geometry(target)
            app.move(x + w // 2, y + h // 2)
            time.sleep(args.cpu_settle)
            result["cpu_hover"] = cpu_percent(app, args.cpu_seconds, log, "threads, pointer over a note")
            if args.keep_for_inspection:
                log(f"    app pid {app.proc.pid}, display {display.name}; tree: "
                    + ", ".join(f"{p}:{command_name(p)}" for p in process_tree(app.proc.pid)))
                log("    (press Enter to stop it)")
                input()

        # Quit: from SIGTERM (what a session's end sends; the notes are saved
        # first) to the process having exited.
        quit_start = time.monotonic()
        app.proc.send_signal(signal.SIGTERM)
        try:
            app.proc.wait(args.quit_timeout)
            result["quit_ms"] = (time.monotonic() - quit_start) * 1000.0
        except subprocess.TimeoutExpired:
            result["quit_ms"] = None
        return result
    finally:
        app.cleanup()
        display.close()


# --------------------------------------------------------------------------
# xpad, the yardstick

XPAD_HINT = "xpad is not installed: the yardstick is left out (sudo apt-get install xpad)"


def xpad_folder(notes):
    """A throw-away home for xpad holding one pad per note, cascaded as the
    app places its notes; returns (root, env additions)."""
    root = tempfile.mkdtemp(prefix="veltrop-bench-xpad-")
    config = os.path.join(root, "config")
    pads = os.path.join(config, "xpad")
    home = os.path.join(root, "home")
    os.makedirs(pads)
    os.makedirs(home)
    for i, n in enumerate(notes):
        name = f"B{i:05d}"
        with open(os.path.join(pads, f"content-{name}"), "w", encoding="utf-8") as f:
            f.write(n["content"])
        with open(os.path.join(pads, f"info-{name}"), "w", encoding="utf-8") as f:
            f.write(f"width 320\nheight 300\nx {40 + 24 * (i % 30)}\ny {40 + 24 * (i % 20)}\n"
                    f"follow_font 1\nfollow_color 1\nsticky 0\nhidden 0\ncontent content-{name}\n")
    return root, {"HOME": home, "XDG_CONFIG_HOME": config}


def run_xpad_once(count, seed, args):
    notes = make_notes(count, seed)
    root, extra_env = xpad_folder(notes)
    display = Display()
    proc = None
    result = {}
    try:
        display.xdotool("mousemove", "5", "5")
        env = dict(os.environ, DISPLAY=display.name, **extra_env)
        env.pop("WAYLAND_DISPLAY", None)

        def shown():
            out = display.xdotool("search", "--onlyvisible", "--pid", str(proc.pid), check=False)
            return len((out or "").split())

        start = time.monotonic()
        proc = subprocess.Popen(["xpad"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: shown() >= count, timeout=args.timeout, interval=0.02, what=f"{count} xpad pads shown")
        result["ready_ms"] = (time.monotonic() - start) * 1000.0
        time.sleep(args.mem_settle)
        pss, uss = memory_kb(process_tree(proc.pid))
        result["pss_mb"] = pss / 1024.0
        result["uss_mb"] = uss / 1024.0
        return result
    finally:
        if proc is not None and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        display.close()
        shutil.rmtree(root, ignore_errors=True)


# --------------------------------------------------------------------------
# A bare Qt program, the floor

BARE = os.environ.get("VELTROP_BARE_BIN",
                      os.path.join(os.path.dirname(harness.VELTROP), "bench", "app", "bench_bare_windows"))


def run_bare_once(count, args):
    """bench_bare_windows on its own Xvfb + openbox: the least a Qt program
    spends to show `count` note-like windows there."""
    display = Display()
    try:
        env = dict(os.environ, DISPLAY=display.name)
        env.pop("WAYLAND_DISPLAY", None)
        start = time.monotonic()
        out = subprocess.run([BARE, "--count", str(count), "--mask"], env=env, capture_output=True, text=True,
                             timeout=args.timeout, check=True).stdout
        wall = (time.monotonic() - start) * 1000.0
        # "<n> windows painted in <ms> ms, CPU <s> s"
        words = out.split()
        return {"ready_ms": wall, "cpu_s": float(words[words.index("CPU") + 1])}
    finally:
        display.close()


# --------------------------------------------------------------------------
# Report

def summary(values):
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(stats, unit, digits=1):
    if stats is None:
        return "n/a"
    med, lo, hi = stats
    return f"{med:.{digits}f} {unit} (min {lo:.{digits}f}, max {hi:.{digits}f})"


def main():
    p = argparse.ArgumentParser(description="Start-up time, memory and idle CPU of the built Veltrop app.")
    p.add_argument("--runs", type=int, default=5, help="runs per note count (default 5)")
    p.add_argument("--counts", default="1,20,50", help="stored note counts, comma separated (default 1,20,50)")
    p.add_argument("--no-cpu", dest="cpu", action="store_false", help="skip the idle CPU measurement")
    p.add_argument("--cpu-notes", type=int, default=20, help="note count at which CPU is measured (default 20)")
    p.add_argument("--cpu-seconds", type=float, default=10.0, help="length of each CPU window (default 10)")
    p.add_argument("--cpu-settle", type=float, default=3.0, help="wait before each CPU window (default 3)")
    p.add_argument("--mem-settle", type=float, default=2.0, help="least wait after ready before PSS (default 2)")
    p.add_argument("--pss-at", type=float, default=10.0, help="seconds after the start of the PSS sample (default 10)")
    p.add_argument("--hover-notes", type=int, default=5,
                   help="notes per run the pointer rests on to time their live editor (default 5, 0: none)")
    p.add_argument("--park-x", type=int, default=5)
    p.add_argument("--park-y", type=int, default=5)
    p.add_argument("--timeout", type=float, default=90.0, help="seconds to wait for all notes ready")
    p.add_argument("--seed", type=int, default=2001)
    p.add_argument("--quit-timeout", type=float, default=60.0, help="seconds to wait for the app to quit")
    p.add_argument("--no-xpad", dest="xpad", action="store_false", help="leave out the xpad yardstick")
    p.add_argument("--bare", action="store_true",
                   help="after each run, show as many plain note-like windows from a bare Qt program "
                        "(bench_bare_windows): the floor on this display")
    p.add_argument("--against", metavar="BIN",
                   help="another build of the app (an earlier commit, say), run right after each run of this one "
                        "with the same notes: both in one table, under the same load")
    p.add_argument("--keep-for-inspection", action="store_true",
                   help="after the CPU windows, keep the app running until Enter is pressed")
    args = p.parse_args()
    counts = [int(c) for c in args.counts.split(",") if c.strip()]

    def log(msg):
        print(msg, file=sys.stderr, flush=True)

    binary = os.path.abspath(harness.VELTROP)
    if not os.access(binary, os.X_OK):
        sys.exit(f"no app binary at {binary} (build it, or set VELTROP_BIN)")
    log(f"binary: {binary}")
    log(f"{args.runs} run(s) per count, counts {counts}, CLK_TCK {CLK_TCK}, {os.cpu_count()} CPU(s)")

    if args.xpad and not shutil.which("xpad"):
        log(XPAD_HINT)
        args.xpad = False

    if args.bare and not os.access(BARE, os.X_OK):
        sys.exit(f"no bench_bare_windows at {BARE} (build it, or set VELTROP_BARE_BIN)")

    load_start = f"{os.getloadavg()[0]:.2f}"
    results = {}
    against_results = {}
    xpad_results = {}
    bare_results = {}
    for count in counts:
        results[count] = []
        against_results[count] = []
        xpad_results[count] = []
        bare_results[count] = []
        for run in range(args.runs):
            if args.xpad:
                x = run_xpad_once(count, args.seed + run, args)
                xpad_results[count].append(x)
                log(f"  {count:>2} notes, run {run + 1}/{args.runs}, xpad: shown {x['ready_ms']:.0f} ms, "
                    f"PSS {x['pss_mb']:.1f} MB (USS {x['uss_mb']:.1f} MB)")
            r = run_once(count, args.seed + run, args, log)
            results[count].append(r)
            extra = ""
            if "cpu_idle" in r:
                extra = f", idle CPU {r['cpu_idle']:.2f}%, hover CPU {r['cpu_hover']:.2f}%"
            quit_text = "did not quit" if r.get("quit_ms") is None else f"quit {r['quit_ms']:.0f} ms"
            pre = f"{r['pss_pre_mb']:.1f} MB" if "pss_pre_mb" in r else "n/a"
            hover = ", ".join(f"{h:.0f}" for h in r.get("hover_ms", []))
            log(f"  {count:>2} notes, run {run + 1}/{args.runs}: ready {r['ready_ms']:.0f} ms, {quit_text}, "
                f"PSS before engine {pre}, PSS {r['pss_mb']:.1f} MB (USS {r['uss_mb']:.1f} MB) "
                f"in {r['procs']} processes, pointer rest to live [{hover}] ms{extra}"
                + (f"; {r['others']} other veltrop/QtWebEngineProcess processes running" if r["others"] else ""))
            if args.against:
                ours = harness.VELTROP
                harness.VELTROP = args.against
                try:
                    a = run_once(count, args.seed + run, args, log)
                finally:
                    harness.VELTROP = ours
                against_results[count].append(a)
                hover = ", ".join(f"{h:.0f}" for h in a.get("hover_ms", []))
                log(f"  {count:>2} notes, run {run + 1}/{args.runs}, against: ready {a['ready_ms']:.0f} ms, "
                    f"PSS {a['pss_mb']:.1f} MB, pointer rest to live [{hover}] ms")
            if args.bare:
                b = run_bare_once(count, args)
                bare_results[count].append(b)
                log(f"  {count:>2} notes, run {run + 1}/{args.runs}, bare Qt windows: shown {b['ready_ms']:.0f} ms, "
                    f"its CPU {b['cpu_s']:.2f} s")

    print()
    print(f"Veltrop app benchmark: medians of {args.runs} run(s) (min, max)")
    print(f"binary {binary}; {os.cpu_count()} CPU(s); Xvfb + openbox; "
          f"load average {load_start} at start, {os.getloadavg()[0]:.2f} at end")
    others = max((r["others"] for rs in results.values() for r in rs), default=0)
    if others:
        print(f"note: up to {others} other veltrop/QtWebEngineProcess processes were running during the memory "
              "samples; shared library pages are split with them, so PSS reads lower (USS does not)")
    print()
    head = (f"{'notes':>5}  {'all notes shown':<36}  {'PSS, app + children':<36}  "
            f"{'USS (private only)':<36}  {'processes':>9}  {'quit (SIGTERM to exit)':<36}")
    print(head)
    print("-" * len(head))
    for count in counts:
        rs = results[count]
        ready = summary([r["ready_ms"] for r in rs])
        pss = summary([r["pss_mb"] for r in rs])
        uss = summary([r["uss_mb"] for r in rs])
        procs = summary([r["procs"] for r in rs])
        quits = summary([r["quit_ms"] for r in rs if r.get("quit_ms") is not None])
        unquit = sum(1 for r in rs if r.get("quit_ms") is None)
        print(f"{count:>5}  {fmt(ready, 'ms', 0):<36}  {fmt(pss, 'MB'):<36}  {fmt(uss, 'MB'):<36}  {procs[0]:>9.0f}  "
              f"{fmt(quits, 'ms', 0)}" + (f" ({unquit} run(s) did not quit)" if unquit else ""))
    def yardstick(title, name, other, other_key, other_unit, other_digits, theirs):
        """A table of another program's start-up beside ours, per note count."""
        print()
        print(title)
        head = f"{'notes':>5}  {name + ' shown':<36}  {other:<36}  {'Veltrop / ' + name + ' (start-up medians)':<34}"
        print(head)
        print("-" * len(head))
        for count in counts:
            rows = theirs[count]
            ready = summary([x["ready_ms"] for x in rows])
            second = summary([x[other_key] for x in rows])
            ours = summary([r["ready_ms"] for r in results[count]])
            ratio = f"{ours[0] / ready[0]:.2f}x" if ours and ready and ready[0] > 0 else "n/a"
            print(f"{count:>5}  {fmt(ready, 'ms', 0):<36}  {fmt(second, other_unit, other_digits):<36}  {ratio:<34}")

    if args.against:
        print()
        print(f"Side by side: this build and {args.against}, run alternately in the same run (medians; min, max)")
        head = f"{'notes':>5}  {'measure':<22}  {'this build':<36}  {'against':<36}"
        print(head)
        print("-" * len(head))
        for count in counts:
            for label, key, unit, digits in (("all notes shown", "ready_ms", "ms", 0), ("PSS", "pss_mb", "MB", 1),
                                             ("pointer rest to live", "hover_ms", "ms", 0),
                                             ("quit", "quit_ms", "ms", 0)):
                def values(rows):
                    out = []
                    for r in rows:
                        v = r.get(key)
                        out.extend(v if isinstance(v, list) else ([] if v is None else [v]))
                    return out
                mine = summary(values(results[count]))
                theirs = summary(values(against_results[count]))
                print(f"{count:>5}  {label:<22}  {fmt(mine, unit, digits):<36}  {fmt(theirs, unit, digits):<36}")
    if args.xpad:
        yardstick("Yardstick: xpad with the same notes, in the same run (all pads mapped; PSS of its processes)",
                  "xpad", "xpad PSS", "pss_mb", "MB", 1, xpad_results)
    if args.bare:
        yardstick("Floor: a bare Qt program showing as many plain note-like windows, in the same run",
                  "bare", "its CPU", "cpu_s", "s", 2, bare_results)
    print()
    cpu_rows = results.get(args.cpu_notes, [])
    idle = summary([r["cpu_idle"] for r in cpu_rows if "cpu_idle" in r])
    hover = summary([r["cpu_hover"] for r in cpu_rows if "cpu_hover" in r])
    if idle or hover:
        print(f"CPU with {args.cpu_notes} notes open, {args.cpu_seconds:g} s windows, % of one core:")
        print(f"  {f'pointer outside all notes ({args.park_x},{args.park_y})':<38}  {fmt(idle, '%', 2)}")
        print(f"  {'pointer resting over a note':<38}  {fmt(hover, '%', 2)}")
        print()

    def verdict(stats, goal):
        if stats is None:
            return "not measured"
        return "meets" if stats[0] <= goal else "MISSES"

    print("Goals (compared on the median):")
    for count in counts:
        rs = results[count]
        ours = summary([r["ready_ms"] for r in rs])
        xs = summary([x["ready_ms"] for x in xpad_results[count]]) if args.xpad else None
        if count in GOAL_RATIO:
            ratio = ours[0] / xs[0] if ours and xs and xs[0] > 0 else None
            print(f"  {count} notes shown, at most {GOAL_RATIO[count]:g}x xpad".ljust(40)
                  + (f"{ratio:.2f}x ({ours[0]:.0f} / {xs[0]:.0f} ms)".ljust(38) if ratio else "n/a".ljust(38))
                  + (verdict((ratio, 0, 0), GOAL_RATIO[count]) if ratio else "not measured"))
        pss = summary([r["pss_mb"] for r in rs])
        if count in GOAL_PSS_MB:
            print(f"  {count} notes, PSS at {args.pss_at:g} s, at most {GOAL_PSS_MB[count]:.0f} MB".ljust(40)
                  + fmt(pss, "MB").ljust(38) + verdict(pss, GOAL_PSS_MB[count]))
        pre = summary([r["pss_pre_mb"] for r in rs if "pss_pre_mb" in r])
        print(f"  {count} notes, PSS before the engine".ljust(40) + fmt(pre, "MB"))
    hovers = summary([h for rs in results.values() for r in rs for h in r.get("hover_ms", [])])
    print(f"  pointer rest to live editor, {GOAL_HOVER_MS:.0f} ms".ljust(40) + fmt(hovers, "ms", 0).ljust(38)
          + verdict(hovers, GOAL_HOVER_MS))
    print(f"  idle CPU under {GOAL_IDLE_CPU_PCT:g}% of one core".ljust(40) + fmt(idle, "%", 2).ljust(38)
          + verdict(idle, GOAL_IDLE_CPU_PCT))
    print("  same, pointer resting over a note".ljust(40) + fmt(hover, "%", 2).ljust(38)
          + verdict(hover, GOAL_IDLE_CPU_PCT))


if __name__ == "__main__":
    main()
