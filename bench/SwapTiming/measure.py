#!/usr/bin/env python3
"""Frame time and CPU per frame of a whole program on llvmpipe under Xvfb, measured from outside
at each buffer swap (swap_timing.c, preloaded), for the sample race and for a peer game used as a
yardstick (extremetuxracer: Practice, Bunny Hill, one racer, no post effects, uncapped).

    bench/SwapTiming/measure.py [--build build] [--seconds 15] [--rounds 3] [what ...]

what: "ours-off" (the sample race with the post effects off), "ours-on" (bloom and motion blur
on, as the sample's config.cfg has them), "old-off" and "old-on" (the same with the build given
by --before) and "peer"; the default runs ours and the peer in turn, round after round. Each run:
a fresh X server at 1280x1024, the program's window at 1024x768, the race started (ours: Enter
pressed on the menu once it takes keys), accelerate held, then the swaps of `seconds` seconds of
racing counted (after two seconds of settling). Printed per run: the median and 95th percentile
of the swap interval, the CPU time per frame over every thread of the process, the frames
counted, and the load average at the start and end of the window; at the end, our figures
against the peer's neighbouring runs.

It runs scripts/setup bench first, which installs the peer and ImageMagick (with which it checks
that the peer is in its race) when they are missing.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def wait_for(condition, seconds, step=0.2):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return False


class Display:
    """An X server of its own on a free display number."""

    def __init__(self):
        self.number = None
        for n in range(90, 130):
            if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
                self.number = n
                break
        self.name = ":%d" % self.number
        self.process = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.xdotool("getdisplaygeometry") != "", 30)

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60)
        return result.stdout.strip()

    def hold(self, key, seconds=0.15):
        self.xdotool("keydown", key)
        time.sleep(seconds)
        self.xdotool("keyup", key)

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def window(self, name, width, seconds=60):
        """The id of a visible window whose name holds name and whose width is width."""
        found = []

        def look():
            for wid in self.xdotool("search", "--onlyvisible", "--name", name).split():
                geometry = self.xdotool("getwindowgeometry", wid)
                if "Geometry: %dx" % width in geometry:
                    found.append(wid)
                    return True
            return False

        return found[0] if wait_for(look, seconds, 0.5) else None

    def close(self):
        self.process.terminate()
        self.process.wait()


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def figures(log, start, end):
    rows = []
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                rows.append((float(parts[0]), float(parts[1])))
    rows = [r for r in rows if start <= r[0] <= end]
    if len(rows) < 3:
        return None
    intervals = sorted((b[0] - a[0]) * 1e3 for a, b in zip(rows, rows[1:]))
    frames = len(rows) - 1
    return {
        "median_ms": statistics.median(intervals),
        "p95_ms": intervals[min(len(intervals) - 1, int(0.95 * len(intervals)))],
        "cpu_per_frame_ms": (rows[-1][1] - rows[0][1]) * 1e3 / frames,
        "frames": frames,
    }


def environment(display, log, extra):
    env = dict(os.environ, DISPLAY=display.name, LIBGL_ALWAYS_SOFTWARE="1", SWAP_TIMING_LOG=log,
               LD_PRELOAD=SHIM)
    env.update(extra)
    return env


def run_ours(build, post, seconds, work):
    run = os.path.join(work, "run")
    shutil.rmtree(run, ignore_errors=True)
    shutil.copytree(os.path.join(build, "game"), run)
    config = os.path.join(run, "config.cfg")
    with open(config) as f:
        lines = [l for l in f.read().splitlines() if not l.startswith("bloom") and not l.startswith("blur")]
    lines += ["bloom = %d" % (1 if post else 0), "blur = 1"]
    with open(config, "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(work, "alsoft.conf"), "w") as f:
        f.write("[general]\ndrivers=null\n")
    trace = os.path.join(work, "trace.txt")
    log = os.path.join(work, "swaps.txt")
    for path in (trace, log):
        if os.path.exists(path):
            os.remove(path)
    display = Display()
    env = environment(display, log, {"SDL_VIDEODRIVER": "x11", "ALSOFT_CONF": os.path.join(work, "alsoft.conf"),
                                     "QUELLRUN_TRACE": trace, "QUELLRUN_LOG": os.path.join(work, "game.log")})
    game = subprocess.Popen([os.path.join(build, "quellrun")], cwd=run, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    result = None
    try:
        read = lambda: open(trace).read() if os.path.exists(trace) else ""
        dialog = display.window("", 665, 120)
        if not dialog:
            raise RuntimeError("no launcher")
        geometry = display.xdotool("getwindowgeometry", dialog)
        left, top = [int(v) for v in geometry.split("Position: ")[1].split()[0].split(",")]
        # "Start in windowed mode" (its centre in the launcher's client area, in pixels).
        time.sleep(2)
        display.click(left + START_WINDOWED[0], top + START_WINDOWED[1])
        window = display.window("", 1024)
        if not window:
            raise RuntimeError("no main window")
        display.xdotool("windowmove", window, "0", "0")
        display.xdotool("windowfocus", window)
        # Enter on the menu starts a career's race on level1. The menu drops keys for a moment after
        # it comes up, and the game reads the keyboard's state once a frame, so the key goes down
        # once the menu says it takes keys and comes up once the game has read it: a press dropped
        # or let go between two frames would never start the race, and one held past the X
        # server's auto-repeat would type more Enters.
        if not wait_for(lambda: "main: menu takes clicks after " in read(), 120):
            raise RuntimeError("the menu did not take keys")
        mark = len(read())
        display.xdotool("keydown", "Return")
        wait_for(lambda: any(line in read()[mark:] for line in ENTER_READ), 30, 0.02)
        display.xdotool("keyup", "Return")
        if not wait_for(lambda: "main: start race level1" in read()[mark:], 60):
            raise RuntimeError("Enter on the menu did not start a race")
        if not wait_for(lambda: "jeep: got reset_controls" in read(), 120):
            raise RuntimeError("the race did not start")
        display.xdotool("keydown", "Up")
        time.sleep(2.0)
        start, load_start = time.monotonic(), load()
        time.sleep(seconds)
        end, load_end = time.monotonic(), load()
        display.xdotool("keyup", "Up")
        result = figures(log, start, end)
        if result:
            result.update(load_start=load_start, load_end=load_end)
    finally:
        stop(game)
        display.close()
    return result


def lower_third_brightness(display, work):
    """The mean brightness (0..255) of the lower third of the program's window at 0, 0."""
    shot = os.path.join(work, "shot.png")
    subprocess.run(["import", "-window", "root", "-crop", "1024x256+0+512", "+repage", shot],
                   env=dict(os.environ, DISPLAY=display.name), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)
    mean = subprocess.run(["convert", shot, "-colorspace", "Gray", "-format", "%[fx:mean*255]", "info:"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60).stdout
    try:
        return float(mean)
    except ValueError:
        return 0.0


def run_peer(seconds, work):
    log = os.path.join(work, "swaps.txt")
    if os.path.exists(log):
        os.remove(log)
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".etr"), exist_ok=True)
    with open(os.path.join(home, ".etr", "options.txt"), "w") as f:
        f.write("[fullscreen] 0\n[res_type] 2\n[perf_level] 3\n[language] 0\n"
                "[sound_volume] 0\n[music_volume] 0\n[framerate] 0\n")
    display = Display()
    # The peer reads its options under the user database's home folder: passwd_home.c makes that
    # the run's HOME.
    env = environment(display, log, {"HOME": home, "LD_PRELOAD": SHIM + ":" + HOME_SHIM})
    peer = subprocess.Popen(["/usr/games/etr"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = None
    try:
        window = display.window("Tux", 1024)
        if not window:
            raise RuntimeError("no window")
        display.xdotool("windowmove", window, "0", "0")
        time.sleep(5)
        display.click(512, 500)   # "Enter" with the first player
        time.sleep(4)
        display.click(512, 391)   # "Practice"
        time.sleep(4)
        display.click(703, 677)   # "Race!" on Bunny Hill
        time.sleep(12)            # the course loads and the start sequence plays
        display.xdotool("keydown", "Up")
        time.sleep(2.0)
        start, load_start = time.monotonic(), load()
        time.sleep(seconds)
        end, load_end = time.monotonic(), load()
        # The course is snow: a race shows a bright lower third, the menus a blue one. A run
        # whose clicks the loaded program missed is not a race.
        if lower_third_brightness(display, work) < 190:
            raise RuntimeError("not in the race")
        display.xdotool("keyup", "Up")
        result = figures(log, start, end)
        if result:
            result.update(load_start=load_start, load_end=load_end)
    finally:
        stop(peer)
        display.close()
    return result


# What the trace says once the game has read Enter down on the menu: the main script got it, or
# went on to the race already.
ENTER_READ = ("main: got standart_action enter,1", "main: start race ")
# The launcher's "Start in windowed mode" button, from the window's top left corner.
START_WINDOWED = (225, 514)
SHIM = None
HOME_SHIM = None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--before", default=None,
                        help="another build folder (an earlier version) measured as old-off and old-on")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--button", default=None, help="x,y of the launcher's start button in its window")
    parser.add_argument("what", nargs="*", default=["ours-off", "peer", "ours-on", "peer"])
    args = parser.parse_args()
    global START_WINDOWED
    if args.button:
        START_WINDOWED = tuple(int(v) for v in args.button.split(","))
    subprocess.run([os.path.join(ROOT, "scripts", "setup"), "bench"], check=True)
    results = []
    with tempfile.TemporaryDirectory(prefix="swap-timing-") as work:
        global SHIM, HOME_SHIM
        SHIM = os.path.join(work, "swap_timing.so")
        HOME_SHIM = os.path.join(work, "passwd_home.so")
        for library, source in ((SHIM, "swap_timing.c"), (HOME_SHIM, "passwd_home.c")):
            subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, os.path.join(HERE, source), "-ldl"],
                           check=True)
        for round_ in range(args.rounds):
            for what in args.what:
                # On a loaded machine a program may miss a click or a key: a run that fails is
                # reported and tried once more, and the others go on.
                r = None
                for attempt in range(2):
                    try:
                        if what == "peer":
                            r = run_peer(args.seconds, work)
                        elif what.startswith("old-"):
                            r = run_ours(os.path.abspath(args.before), what == "old-on", args.seconds, work)
                        else:
                            r = run_ours(os.path.abspath(args.build), what == "ours-on", args.seconds, work)
                    except Exception as error:
                        print("%-8s round %d: failed: %s" % (what, round_ + 1, error), flush=True)
                    if r:
                        break
                    print("%-8s round %d: no race frames, once more" % (what, round_ + 1), flush=True)
                if not r:
                    continue
                results.append((what, r))
                print("%-8s round %d: median %6.2f ms  p95 %6.2f ms  cpu/frame %6.2f ms  frames %5d  load %.1f-%.1f"
                      % (what, round_ + 1, r["median_ms"], r["p95_ms"], r["cpu_per_frame_ms"], r["frames"],
                         r["load_start"], r["load_end"]), flush=True)
    # Each of our runs against the peer's runs next to it in time.
    for i, (what, r) in enumerate(results):
        if what == "peer":
            continue
        peers = [results[j][1] for j in (i - 1, i + 1) if 0 <= j < len(results) and results[j][0] == "peer"]
        if not peers:
            continue
        peer_cpu = statistics.mean(p["cpu_per_frame_ms"] for p in peers)
        peer_median = statistics.mean(p["median_ms"] for p in peers)
        print("%-8s vs neighbouring peer runs: cpu/frame ratio %.2f, median ratio %.2f (ours %.2f ms, peer %.2f ms)"
              % (what, r["cpu_per_frame_ms"] / peer_cpu, r["median_ms"] / peer_median, r["median_ms"], peer_median))
    return 0


if __name__ == "__main__":
    sys.exit(main())
