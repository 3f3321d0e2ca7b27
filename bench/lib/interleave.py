"""Whole-process timing for the benchmarks: ours against the standard tool, run in
turns (ours, tool, ours, tool, ...) so that both see the same machine state, each
run timed from its start to its end; medians and their ratio are printed.

Processes are started with posix_spawn (no shell in between), so a run of a few
milliseconds is not drowned by the harness.
"""
import os
import statistics
import subprocess
import sys
import time


class Run:
    """One command: argv, optional stdout file (appended to with append=True),
    optional stdin file, environment additions, and a setup run untimed before it.
    ok: the exit statuses that count as success."""

    def __init__(self, argv, stdout=None, append=False, stdin=None, env=None, setup=None, ok=(0,), cwd=None):
        self.argv = [str(a) for a in argv]
        self.stdout, self.append, self.stdin = stdout, append, stdin
        self.env = dict(os.environ, **(env or {}))
        self.setup, self.ok, self.cwd = setup, ok, cwd

    def time(self):
        if self.setup:
            self.setup()
        actions = []
        if self.stdin:
            actions.append((os.POSIX_SPAWN_OPEN, 0, self.stdin, os.O_RDONLY, 0))
        if self.stdout:
            flags = os.O_WRONLY | os.O_CREAT | (os.O_APPEND if self.append else os.O_TRUNC)
            actions.append((os.POSIX_SPAWN_OPEN, 1, self.stdout, flags, 0o644))
        else:
            actions.append((os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0))
        # A box that nobody can answer is told on stderr: not part of the bench's output.
        actions.append((os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0))
        old = None
        if self.cwd:
            old = os.getcwd()
            os.chdir(self.cwd)
        try:
            t0 = time.perf_counter()
            pid = os.posix_spawnp(self.argv[0], self.argv, self.env, file_actions=actions)
            _, status = os.waitpid(pid, 0)
            t1 = time.perf_counter()
        finally:
            if old:
                os.chdir(old)
        code = os.waitstatus_to_exitcode(status)
        if code not in self.ok:
            sys.exit(f"failed ({code}): {' '.join(self.argv)}")
        return t1 - t0


def sync():
    subprocess.run(["sync"], check=True)


def compare(label, ours, tool, goal, rounds, unit="s", absolute=False):
    """Times ours and tool in turns, `rounds` times each; prints and returns the ratio of
    the medians. The goal is on that ratio, or with absolute=True on our median (in unit). ONLY=<text> in the environment skips every comparison whose label
    lacks it."""
    if os.environ.get("ONLY", "") not in label:
        return None
    a, b = [], []
    for _ in range(rounds):
        a.append(ours.time())
        b.append(tool.time())
    ma, mb = statistics.median(a), statistics.median(b)
    ratio = ma / mb if mb > 0 else float("inf")
    scale = 1000.0 if unit == "ms" else 1.0
    measured = ma * scale if absolute else ratio
    verdict = "ok" if measured <= goal else "ABOVE GOAL"
    goal_text = f"{goal} {unit}" if absolute else f"{goal}"
    print(f"{label:<46} ours {ma * scale:9.4f} {unit}  tool {mb * scale:9.4f} {unit}  "
          f"ratio {ratio:5.2f}  (goal <= {goal_text}) {verdict}", flush=True)
    return ratio
