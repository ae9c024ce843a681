#!/usr/bin/env python3
"""Fills a folder with about SIZE_MB megabytes of log-like text files, the
same bytes on every run: a few large agent logs, many small ones, a nested
folder, the kind of mix a diagnostic script leaves behind."""
import os
import random
import sys

def main():
    folder, size_mb = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20240102)
    levels = ["DEBUG", "INFO", "INFO", "INFO", "WARN", "ERROR"]
    words = ("query resolver upstream timeout cache hit miss forwarded blocked allowed policy "
             "refresh sync interface address changed network dns tls handshake retry "
             "certificate expired renewed latency ms bytes received sent tunnel").split()
    domains = [f"{rng.choice(words)}{rng.randrange(1000)}.example.{rng.choice(['com', 'net', 'org'])}"
               for _ in range(5000)]
    total = size_mb * 1024 * 1024
    sizes = [total * 175 // 1000] * 4 + [total * 30 // 100 // 200] * 200
    os.makedirs(os.path.join(folder, "system"), exist_ok=True)
    second = 1_700_000_000
    for index, size in enumerate(sizes):
        name = f"agent-{index}.log" if index < 4 else os.path.join("system", f"part-{index:03}.log")
        lines = []
        written = 0
        while written < size:
            second += rng.randrange(3)
            line = (f"2024-01-02T{second // 3600 % 24:02}:{second // 60 % 60:02}:{second % 60:02}."
                    f"{rng.randrange(1000):03}Z {rng.choice(levels):5} [{rng.randrange(1, 40)}] "
                    f"{' '.join(rng.choice(words) for _ in range(rng.randrange(3, 12)))} "
                    f"domain={rng.choice(domains)} id={rng.getrandbits(32):08x} "
                    f"took={rng.randrange(2000)}ms\n")
            lines.append(line)
            written += len(line)
        with open(os.path.join(folder, name), "w") as out:
            out.writelines(lines)

main()
