#!/usr/bin/env python3
"""The whole export, timed: `glimmerax render --demo` to an MP4 for each
length, processor set and job count asked for, each run the median of
--repeat runs. Prints one table row a case: wall seconds, times real time,
CPU seconds (user + system of every process) per second of show, the file's
size, and the peak memory of every process of the run, the render's and
all its descendants' (ffmpeg runs in a process group of its own): the sum
of their resident sizes and of their proportional set sizes (shared pages
counted once), sampled every 50 ms.

  bench/export_bench.py build/linux/glimmerax --seconds 20,160 --cpus 0,1 all --jobs 1 0
  bench/export_bench.py build/linux/glimmerax --seconds 160 --cpus all --jobs 1 2 4 8 15 --repeat 1
  (--jobs 0: the default, one job per processor for runs longer than a minute)
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

PAGE = os.sysconf("SC_PAGE_SIZE")


def tree_memory(root):
    """Resident and proportional bytes of `root` and every process below it."""
    parents = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])  # ppid, after state
        except (OSError, IndexError, ValueError):
            continue
    tree, grown = {root}, True
    while grown:
        below = {pid for pid, parent in parents.items() if parent in tree and pid not in tree}
        tree |= below
        grown = bool(below)
    rss = pss = 0
    for pid in tree:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1]) * 1024
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1]) * 1024
        except (OSError, IndexError, ValueError):
            continue
    return rss, pss


def run_once(glimmerax, seconds, cpus, jobs, out, size):
    cmd = [glimmerax, "render", "--demo", "--seconds", str(seconds), "-o", out, "-q"]
    if size:
        cmd += ["--size", size]
    if jobs:
        cmd += ["--jobs", str(jobs)]
    if cpus != "all":
        cmd = ["taskset", "-c", cpus] + cmd
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    proc = subprocess.Popen(cmd, start_new_session=True, stderr=subprocess.PIPE)
    peak = (0, 0)
    while proc.poll() is None:
        rss, pss = tree_memory(proc.pid)
        peak = (max(peak[0], rss), max(peak[1], pss))
        time.sleep(0.05)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(cmd)}: exit status {proc.returncode}: {proc.stderr.read().decode()}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, os.path.getsize(out), peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("glimmerax")
    parser.add_argument("--seconds", default="20,160", help="show lengths, comma-separated")
    parser.add_argument("--cpus", nargs="+", default=["0,1", "all"], help="taskset processor lists, or all")
    parser.add_argument("--jobs", nargs="+", type=int, default=[1, 0], help="--jobs values; 0 the default")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--size", default="", help="--size WxH of the renders (default 640x480)")
    args = parser.parse_args()

    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, load average {os.getloadavg()[0]:.1f}, "
          f"{len(os.sched_getaffinity(0))} processors, size {args.size or '640x480'}")
    print(f"| show s | cpus | jobs | wall s | x real time | CPU s per show s | MB | peak RSS MB | peak PSS MB |")
    print(f"|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "export.mp4")
        for seconds in [float(s) for s in args.seconds.split(",")]:
            for cpus in args.cpus:
                for jobs in args.jobs:
                    runs = [run_once(args.glimmerax, seconds, cpus, jobs, out, args.size) for _ in range(args.repeat)]
                    wall = statistics.median(r[0] for r in runs)
                    cpu = statistics.median(r[1] for r in runs)
                    size = statistics.median(r[2] for r in runs)
                    rss = statistics.median(r[3][0] for r in runs)
                    pss = statistics.median(r[3][1] for r in runs)
                    print(f"| {seconds:g} | {cpus} | {jobs or 'default'} | {wall:.1f} | {seconds / wall:.2f} | "
                          f"{cpu / seconds:.2f} | {size / 1e6:.1f} | {rss / 1e6:.0f} | {pss / 1e6:.0f} |", flush=True)


if __name__ == "__main__":
    main()
