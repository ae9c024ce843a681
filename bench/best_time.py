#!/usr/bin/env python3
"""Runs a command RUNS times and prints its best and median wall time.

Usage: best_time.py RUNS COMMAND [ARG...]
The command's output is discarded; a run that fails stops the timing.
"""
import statistics
import subprocess
import sys
import time


def main() -> int:
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
        times.append((time.perf_counter() - start) * 1000)
    print(f"best {min(times):.1f} ms, median {statistics.median(times):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
