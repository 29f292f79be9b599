#!/usr/bin/env python3
"""Measures Tarnquil.exe against the smallest programs that do the same work, in one run.

For each benchmark archive, in alternating order and repeated (the median is reported):
  - Tarnquil.exe driven through its window: Open Archive, Select All, Extract, memory;
  - the list limit: a minimal Win32 program filling the same report list;
  - the file limit: a minimal Win32 program writing the same files from a mapped view,
    with and without the busy cursor around each write;
  - GNU tar extracting an uncompressed tar of the same files, and cp of the archive;
and natively the index reader against a bare scan of the same index.

Writes a JSON record of every measurement, the markdown tables, and a plot. Asserts no
times; fails only when a program's output is wrong.
"""

import argparse
import filecmp
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

SMALL_SETS = [("small-1000", 1000), ("small-10000", 10000), ("small-100000", 100000)]
LARGE_SET = ("large", 320)
ENTRY_TABLE_BYTES_PER_ENTRY = {"win64": 16, "win32": 12}  # offset, size, name pointer


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Bench:
    def __init__(self, args):
        self.args = args
        self.native = Path(args.native_build)
        self.win = Path(args.win_build)
        self.data = Path(args.data)
        self.out = self.data / "out"
        self.wine_exec = self.win / "wine-exec.sh"
        self.tarnquil = self.win / "ui" / "Tarnquil.exe"
        self.records = {}

    # --- helpers -------------------------------------------------------------------------

    def log(self, text):
        print(text, file=sys.stderr, flush=True)

    def wine_json(self, program, *arguments):
        # Started by a Windows process, as Tarnquil.exe is by its driver: Wine sets up a process
        # it starts straight from Linux differently, and the list view's footprint and speed
        # follow (100,000 rows measured at 1, 2, 3 and 4 times 128 MiB by how it was started).
        command = [str(self.wine_exec), str(self.win / "bench" / "LaunchInside.exe"),
                   windows_path(self.win / "bench" / program), *arguments]
        result = subprocess.run(command, capture_output=True, text=True)
        lines = [line for line in result.stdout.splitlines() if line.startswith("{")]
        if not lines:
            raise RuntimeError(f"{program} printed no result (exit {result.returncode}):\n"
                               f"{result.stdout}\n{result.stderr}")
        return json.loads(lines[-1])

    def fresh_output(self, set_id, with_folders):
        if self.out.exists():
            shutil.rmtree(self.out)
        self.out.mkdir(parents=True)
        if with_folders:
            tree = self.data / f"{set_id}.tree"
            for folder, subfolders, _ in os.walk(tree):
                for name in subfolders:
                    (self.out / Path(folder).relative_to(tree) / name).mkdir()
        # Write-back of the last run must not land inside the next one's time.
        subprocess.run(["sync"], check=True)

    def warm(self, path):
        with open(path, "rb") as f:
            while f.read(1 << 24):
                pass

    def same_tree(self, set_id):
        tree = self.data / f"{set_id}.tree"
        for folder, _, files in os.walk(tree):
            for name in files:
                expected = Path(folder) / name
                actual = self.out / expected.relative_to(tree)
                if not actual.is_file() or not filecmp.cmp(expected, actual, shallow=False):
                    return False
        return True

    def check(self, ok, what):
        if not ok:
            raise RuntimeError(what)

    def record(self, set_id, contestant, value):
        self.records.setdefault(set_id, {}).setdefault(contestant, []).append(value)

    # --- contestants ---------------------------------------------------------------------

    def run_tarnquil(self, set_id, entries, verify):
        self.fresh_output(set_id, with_folders=True)
        result = self.wine_json("TimeTarnquil.exe", windows_path(self.tarnquil),
                                windows_path(self.data / f"{set_id}.hog"),
                                windows_path(self.out), str(entries))
        self.check(result["ok"], f"Tarnquil on {set_id}: {result}")
        if verify:
            self.check(self.same_tree(set_id), f"Tarnquil wrote wrong files for {set_id}")
        self.record(set_id, "tarnquil", result)

    def run_list_limit(self, set_id, entries):
        result = self.wine_json("ListFillLimit.exe", windows_path(self.data / f"{set_id}.hog"))
        self.check(result["rows"] == entries, f"list limit on {set_id}: {result}")
        self.record(set_id, "list_limit", result)

    def run_file_limit(self, set_id, entries, verify, busy_cursor):
        self.fresh_output(set_id, with_folders=True)
        options = ["--busy-cursor"] if busy_cursor else []
        result = self.wine_json("FileWriteLimit.exe", *options,
                                windows_path(self.data / f"{set_id}.hog"), windows_path(self.out))
        self.check(result["files"] == entries and result["failed"] == 0,
                   f"file limit on {set_id}: {result}")
        if verify:
            self.check(self.same_tree(set_id), f"file limit wrote wrong files for {set_id}")
        self.record(set_id, "file_limit_cursor" if busy_cursor else "file_limit", result)

    def run_tar(self, set_id, verify):
        self.fresh_output(set_id, with_folders=False)
        start = time.perf_counter()
        subprocess.run(["tar", "-xf", str(self.data / f"{set_id}.tar"), "-C", str(self.out)],
                       check=True)
        ms = 1000 * (time.perf_counter() - start)
        if verify:
            self.check(self.same_tree(set_id), f"tar wrote wrong files for {set_id}")
        self.record(set_id, "tar", {"ms": ms})

    def run_cp(self, set_id):
        self.fresh_output(set_id, with_folders=False)
        start = time.perf_counter()
        subprocess.run(["cp", str(self.data / f"{set_id}.hog"), str(self.out / "copy.hog")],
                       check=True)
        self.record(set_id, "cp", {"ms": 1000 * (time.perf_counter() - start)})

    def run_index_reader(self):
        program = self.native / "bench" / "tarnquil_index_reader_bench"
        result = subprocess.run([str(program), "--benchmark_format=json",
                                 "--benchmark_repetitions=5",
                                 "--benchmark_report_aggregates_only=true"],
                                capture_output=True, text=True, check=True)
        medians = {}
        for b in json.loads(result.stdout)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                medians[b["run_name"]] = b["real_time"]  # microseconds
        self.records["index_reader"] = medians

    # --- the run -------------------------------------------------------------------------

    def prepare(self):
        subprocess.run([str(self.native / "bench" / "tarnquil_make_bench_archives"),
                        str(self.data)], check=True, stdout=sys.stderr)
        for set_id, _ in SMALL_SETS + [LARGE_SET]:
            tar = self.data / f"{set_id}.tar"
            if not tar.exists():
                subprocess.run(["tar", "-cf", str(tar), "-C", str(self.data / f"{set_id}.tree"),
                                "."], check=True)

    def run(self):
        self.prepare()
        sets = SMALL_SETS + [LARGE_SET]
        if self.args.only:
            sets = [s for s in sets if s[0] in self.args.only]
        for set_id, entries in sets:
            archive = self.data / f"{set_id}.hog"
            # Large files spread most from run to run (write-back of a gigabyte) and cost least
            # to repeat.
            repetitions = self.args.repetitions * (3 if set_id == LARGE_SET[0] else 1)
            for rep in range(repetitions):
                verify = rep == 0
                self.log(f"{set_id}: run {rep + 1} of {repetitions}")
                self.warm(archive)
                self.warm(self.data / f"{set_id}.tar")
                # Alternate who goes first, so drift favours nobody.
                order = [lambda: self.run_tarnquil(set_id, entries, verify),
                         lambda: self.run_file_limit(set_id, entries, verify, busy_cursor=False),
                         lambda: self.run_file_limit(set_id, entries, False, busy_cursor=True),
                         lambda: self.run_list_limit(set_id, entries),
                         lambda: self.run_tar(set_id, verify),
                         lambda: self.run_cp(set_id)]
                if rep % 2:
                    order.reverse()
                for step in order:
                    step()
        self.log("index reader")
        self.run_index_reader()
        if self.out.exists():
            shutil.rmtree(self.out)
        return self.records


# --- reporting -----------------------------------------------------------------------------

def median(values):
    return statistics.median(values)


def figure(records, set_id, contestant, key):
    return median([r[key] for r in records[set_id][contestant]])


def fmt_ms(ms):
    return f"{ms / 1000:.2f} s" if ms >= 10000 else f"{ms:.0f} ms" if ms >= 100 else f"{ms:.1f} ms"


def fmt_mib(count):
    return f"{count / (1 << 20):.1f} MiB"


def tables(records, flavour, sizes):
    per_entry = ENTRY_TABLE_BYTES_PER_ENTRY[flavour]
    out = []
    sets = [s for s in SMALL_SETS + [LARGE_SET] if s[0] in records]

    out.append("### Open Archive: click to \"Files: N\" with N rows, against the list limit\n")
    out.append("| archive | entries | Tarnquil | list limit | ratio | Tarnquil per 1,000 rows |")
    out.append("|---|---:|---:|---:|---:|---:|")
    for set_id, n in sets:
        t = figure(records, set_id, "tarnquil", "open_ms")
        limit = figure(records, set_id, "list_limit", "ms")
        out.append(f"| {set_id} | {n:,} | {fmt_ms(t)} | {fmt_ms(limit)} | {t / limit:.2f} | "
                   f"{1000 * t / n:.2f} ms |")

    out.append("\n### Select All, then Extract: to \"Extraction Done!\" with every file closed\n")
    out.append("| archive | entries | bytes | Tarnquil (select + extract) | file limit | ratio | "
               "file limit with busy cursor | ratio | GNU tar | cp of the archive |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for set_id, n in sets:
        rs = records[set_id]["tarnquil"]
        t = median([r["select_all_ms"] + r["extract_ms"] for r in rs])
        limit = figure(records, set_id, "file_limit", "ms")
        cursor = figure(records, set_id, "file_limit_cursor", "ms")
        tar = figure(records, set_id, "tar", "ms")
        cp = figure(records, set_id, "cp", "ms")
        out.append(f"| {set_id} | {n:,} | {fmt_mib(sizes[set_id])} | {fmt_ms(t)} | {fmt_ms(limit)} | "
                   f"{t / limit:.2f} | {fmt_ms(cursor)} | {t / cursor:.2f} | {fmt_ms(tar)} | "
                   f"{fmt_ms(cp)} |")

    out.append("\n### Memory of Tarnquil.exe (private: anonymous memory; the mapped archive is "
               "file-backed and not in it)\n")
    out.append("| archive | private at start | growth after Open | entry table | list limit's "
               "growth for the same rows | growth / (table + list) | growth after Extract | "
               "peak working set | archive size |")
    out.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for set_id, n in sets:
        idle = figure(records, set_id, "tarnquil", "private_idle")
        opened = figure(records, set_id, "tarnquil", "private_open")
        growths = [r["private_open"] - r["private_idle"] for r in records[set_id]["tarnquil"]]
        extracted = figure(records, set_id, "tarnquil", "private_extracted")
        peak = figure(records, set_id, "tarnquil", "peak_ws")
        table = n * per_entry
        list_growth = median([r["private_after"] - r["private_before"]
                              for r in records[set_id]["list_limit"]])
        budget = table + list_growth
        out.append(f"| {set_id} | {fmt_mib(idle)} | {fmt_mib(opened - idle)} "
                   f"({fmt_mib(min(growths))} to {fmt_mib(max(growths))}) | {fmt_mib(table)} | "
                   f"{fmt_mib(list_growth)} | {(opened - idle) / budget:.2f} | "
                   f"{fmt_mib(extracted - idle)} | {fmt_mib(peak)} | {fmt_mib(sizes[set_id])} |")

    reader = records["index_reader"]
    ours = reader["BM_ReadArchiveIndex"]
    bare = reader["BM_BareNameScan"]
    out.append("\n### Index reader, native, 100,000-entry index (median of 5)\n")
    out.append("| reader | bare scan for each name's end | reader speed / bare speed |")
    out.append("|---:|---:|---:|")
    out.append(f"| {ours:.0f} µs | {bare:.0f} µs | {bare / ours:.2f} |")
    return "\n".join(out) + "\n"


def plot(records, path):
    """Open and extract time against entry count, log-log, with the limits beside them."""
    rows = []
    for set_id, n in SMALL_SETS:
        if set_id not in records:
            continue
        rs = records[set_id]["tarnquil"]
        rows.append((n, figure(records, set_id, "tarnquil", "open_ms"),
                     figure(records, set_id, "list_limit", "ms"),
                     median([r["select_all_ms"] + r["extract_ms"] for r in rs]),
                     figure(records, set_id, "file_limit", "ms"),
                     figure(records, set_id, "file_limit_cursor", "ms")))
    data = path.with_suffix(".dat")
    data.write_text("".join(" ".join(str(v) for v in row) + "\n" for row in rows))
    script = f"""
set terminal png size 900,560 font ",11"
set output '{path}'
set logscale xy
set xrange [700:150000]
set xlabel 'entries'
set ylabel 'time (ms)'
set key top left
set grid
set title 'Tarnquil.exe under Wine: cost against entry count (small entries)'
plot '{data}' using 1:2 with linespoints lw 2 title 'Open Archive', \\
     '{data}' using 1:3 with linespoints dt 2 title 'list limit', \\
     '{data}' using 1:4 with linespoints lw 2 title 'Select All + Extract', \\
     '{data}' using 1:5 with linespoints dt 2 title 'file limit', \\
     '{data}' using 1:6 with linespoints dt 3 title 'file limit with busy cursor'
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    data.unlink()


def replace_section(document, text, marker="bench"):
    begin, end = f"<!-- {marker}:begin -->", f"<!-- {marker}:end -->"
    content = document.read_text() if document.exists() else f"{begin}\n{end}\n"
    head, rest = content.split(begin, 1)
    _, tail = rest.split(end, 1)
    document.write_text(f"{head}{begin}\n{text}{end}{tail}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native-build", required=True)
    parser.add_argument("--win-build", required=True)
    parser.add_argument("--flavour", default="win64", choices=sorted(ENTRY_TABLE_BYTES_PER_ENTRY))
    parser.add_argument("--data", required=True, help="folder for archives and outputs")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--only", nargs="*", help="archive ids to run (default: all)")
    parser.add_argument("--results", required=True, help="JSON file of every measurement")
    parser.add_argument("--document", help="markdown file whose bench section is replaced")
    parser.add_argument("--plot", help="PNG of time against entry count")
    parser.add_argument("--cli-table", help="markdown table of the command-line benchmark, "
                        "placed in the document's cli-bench section")
    parser.add_argument("--edit-table", help="markdown table of the in-place edit benchmark, "
                        "placed in the document's edit-bench section")
    parser.add_argument("--mount-table", help="markdown table of the mount benchmark, "
                        "placed in the document's mount-bench section")
    parser.add_argument("--compression-table", help="markdown table of RefPack against zlib, "
                        "placed in the document's compression-bench section")
    parser.add_argument("--report-only", action="store_true",
                        help="make the tables and plot from --results without measuring")
    args = parser.parse_args()

    results = Path(args.results)
    if args.report_only:
        records = json.loads(results.read_text())
    else:
        records = Bench(args).run()
        records["machine"] = {"cpus": os.cpu_count(), "uname": " ".join(os.uname()),
                              "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
                              "repetitions": args.repetitions}
        results.write_text(json.dumps(records, indent=1))
    sizes = {set_id: (Path(args.data) / f"{set_id}.hog").stat().st_size
             for set_id, _ in SMALL_SETS + [LARGE_SET] if set_id in records}
    text = tables(records, args.flavour, sizes)
    machine = records.get("machine", {})
    runs = {len(records[set_id]["tarnquil"]) for set_id in sizes}
    text = (f"Measured {machine.get('date', '')} on {machine.get('cpus', '?')} CPUs "
            f"({machine.get('uname', '')}), the {args.flavour} build under Wine, median of "
            f"{' or '.join(str(n) for n in sorted(runs))} runs per contestant and archive.\n\n"
            + text)
    print(text)
    if args.document:
        replace_section(Path(args.document), text)
        if args.cli_table:
            replace_section(Path(args.document), Path(args.cli_table).read_text(), "cli-bench")
        if args.edit_table:
            replace_section(Path(args.document), Path(args.edit_table).read_text(), "edit-bench")
        if args.mount_table:
            replace_section(Path(args.document), Path(args.mount_table).read_text(), "mount-bench")
        if args.compression_table:
            replace_section(Path(args.document), Path(args.compression_table).read_text(),
                            "compression-bench")
    if args.plot:
        plot(records, Path(args.plot))


if __name__ == "__main__":
    main()
