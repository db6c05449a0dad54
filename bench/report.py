#!/usr/bin/env python3
"""Turns the Google Benchmark JSON files of every bench binary into one table
and one JSON file.

Each benchmark is reported by the median of its repetitions. The table is
driven by ROWS: a row names a benchmark and, optionally, a reference
benchmark of the same run; its ratio is ours / reference, in time or in the
row's counter, and a goal is met when the ratio (or, without a reference,
the figure itself) is at most the row's threshold, or at least it for rows
where more is better. Benchmarks no row names are listed under "other" with
their absolute figures.
"""

import argparse
import json
import sys
from dataclasses import dataclass
from typing import Optional


@dataclass(frozen=True)
class Row:
    section: str
    label: str
    benchmark: str
    reference: Optional[str] = None
    goal: Optional[str] = None
    threshold: Optional[float] = None
    # The figure compared: a counter of the benchmark, else its time.
    counter: Optional[str] = None
    more_is_better: bool = False


SAMPLE_TREES = ("handshake", "invoke", "records")


def serializer_rows():
    rows = []
    for step, threshold in (("Encode", 1.0), ("Decode", 1.5)):
        section = f"Serializer vs msgpack-c: {step.lower()}"
        goal = f"<= {threshold:g}x msgpack-c"
        for tree in SAMPLE_TREES:
            reference = f"BM_Msgpack{step}/{tree}"
            rows += [
                Row(section, f"{tree}: serializer", f"BM_Serializer{step}/{tree}", reference, goal,
                    threshold),
                Row(section, f"{tree}: serializer, buffered", f"BM_Serializer{step}Buffered/{tree}",
                    reference, goal, threshold),
                Row(section, f"{tree}: msgpack-c", reference),
            ]
    return rows


def foundation_rows():
    section = "Foundation"
    # A hash over every unit would take some hundred times as long at 1024
    # units as at 8; the margin is for the noise of a busy machine.
    constant = "constant in length: <= 4x"
    return [
        Row(section, "literal lookup (MakeLiteral of a known text)", "BM_LiteralLookup"),
        Row(section, "literal hash, 8 units", "BM_StringHashLiteral/8"),
        Row(section, "literal hash, 1024 units", "BM_StringHashLiteral/1024",
            "BM_StringHashLiteral/8", constant, 4.0),
        Row(section, "mutable string hash, 8 units", "BM_StringHashMutable/8"),
        Row(section, "mutable string hash, 1024 units", "BM_StringHashMutable/1024",
            "BM_StringHashMutable/8", constant, 4.0),
        Row(section, "StringWithFormat \"%@-%d\"", "BM_StringWithFormat"),
        Row(section, "AutoRelease of 1000 objects, pool released", "BM_AutoRelease1000"),
        Row(section, "map: put 1000 string keys into a new map", "BM_MapPut1000"),
        Row(section, "map: get 1000 string keys", "BM_MapGet1000"),
    ]


def invoke_rows():
    section = "Invoke round trip vs a raw socket ping-pong of the same bytes"
    raw = "BM_RawPingPong"
    direct = "BM_RawInvokeToAgent/real_time/threads:1"
    return [
        Row(section, "raw socket, median", raw, counter="median_ns"),
        Row(section, "raw socket, p99", raw, counter="p99_ns"),
        Row(section, "Invoke, median", "BM_InvokeRoundTrip", raw, "<= 1.5x raw", 1.5, "median_ns"),
        Row(section, "Invoke, p99", "BM_InvokeRoundTrip", raw, "<= 2x raw", 2.0, "p99_ns"),
        Row(section, "plain client to the reference agent, median", direct, raw,
            counter="median_ns"),
    ]


def throughput_rows():
    section = "Parallel throughput (calls/s; the invocation service has 2 connections)"
    rows = []
    for label, family in (("Invoke", "BM_InvokeThroughput"),
                          ("InvokeAsync", "BM_InvokeAsyncThroughput"),
                          ("plain client to the agent", "BM_RawInvokeToAgent")):
        single = f"{family}/real_time/threads:1"
        rows.append(Row(section, f"{label}, 1 thread", single, counter="items_per_second"))
        for threads in ((2, 4, 8) if family != "BM_RawInvokeToAgent" else (2,)):
            goal = (">= 1.8x 1 thread", 1.8) if family != "BM_RawInvokeToAgent" else (None, None)
            rows.append(Row(section, f"{label}, {threads} threads",
                            f"{family}/real_time/threads:{threads}", single, goal[0], goal[1],
                            "items_per_second", more_is_better=True))
    return rows


def memory_rows():
    section = "Allocations and memory"
    return [
        Row(section, "heap allocations per warm Invoke", "BM_InvokeAllocations"),
        Row(section, "resident memory growth, 10,000 → 100,000 calls (KiB)",
            "BM_InvokeResidentMemory/iterations:1/real_time", goal="no growth", threshold=0,
            counter="rss_growth_kib"),
    ]


def cold_start_rows():
    section = "Cold start (first Invoke, no agent running)"
    return [
        Row(section, "first Invoke to its result", "BM_ColdStartInvoke/iterations:3/manual_time",
            goal="<= 1.2 s", threshold=1.2e9, counter="median_ns"),
        Row(section, "agent start to its pipe accepting", "BM_AgentStart/iterations:3/manual_time",
            counter="median_ns"),
    ]


# The table, in order. Add rows here; a row whose benchmark did not run (a
# filter, a binary that was not built) is left out.
ROWS = (serializer_rows() + foundation_rows() + invoke_rows() + throughput_rows() +
        memory_rows() + cold_start_rows())

# Fields of a benchmark record that are not counters.
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "aggregate_name", "aggregate_unit",
    "iterations", "real_time", "cpu_time", "time_unit", "error_occurred", "error_message",
    "label",
}
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(paths):
    """Median records by run name, the spread (coefficient of variation) where
    known, and the context of the first file."""
    medians, spreads, errors, context = {}, {}, {}, {}
    for path in paths:
        with open(path, encoding="utf-8") as file:
            text = file.read()
        try:
            report = json.loads(text)
        except json.JSONDecodeError:
            # A binary that failed before or while writing its results.
            print(f"report.py: no results in {path}", file=sys.stderr)
            continue
        context = context or report.get("context", {})
        for record in report.get("benchmarks", []):
            name = record.get("run_name", record["name"])
            if record.get("error_occurred"):
                errors[name] = record.get("error_message", "error")
                continue
            aggregate = record.get("aggregate_name")
            if aggregate == "median" or (aggregate is None and name not in medians):
                medians[name] = record
            elif aggregate == "cv":
                spreads[name] = record["real_time"]
    return medians, spreads, errors, context


def nanoseconds(record):
    return record["real_time"] * NS_PER_UNIT[record.get("time_unit", "ns")]


def counters(record):
    return {key: value for key, value in record.items()
            if key not in STANDARD_FIELDS and isinstance(value, (int, float))}


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def format_counter(key, value):
    if key == "bytes_per_second":
        return f"{value / 1e6:.1f} MB/s"
    if key == "items_per_second":
        return f"{value / 1e6:.3g} M items/s" if value >= 1e6 else f"{value:.4g} items/s"
    if key.endswith("_ns"):
        return f"{key[:-3]}={format_time(value)}"
    if abs(value) >= 1e6:
        return f"{key}={value / 1e6:.3g}M"
    if abs(value) >= 1e4:
        return f"{key}={value / 1e3:.3g}k"
    return f"{key}={value:.4g}"


def describe(name, medians, spreads, errors):
    """The figures of one benchmark, for the table and for the JSON."""
    if name in errors:
        return {"benchmark": name, "error": errors[name]}
    record = medians.get(name)
    if record is None:
        return {"benchmark": name, "missing": True}
    entry = {"benchmark": name, "median_ns": nanoseconds(record), "counters": counters(record)}
    if name in spreads:
        entry["cv"] = spreads[name]
    return entry


def figure(record, counter):
    """The row's figure of one record: its counter, else its time; None when
    the record lacks the counter."""
    if counter is None:
        return nanoseconds(record)
    return counters(record).get(counter)


def evaluate(row, medians, spreads, errors):
    entry = {"section": row.section, "label": row.label}
    entry.update(describe(row.benchmark, medians, spreads, errors))
    record = medians.get(row.benchmark)
    value = None if record is None else figure(record, row.counter)
    if row.counter and value is not None:
        entry["figure"] = row.counter
        entry["value"] = value
    compared = value
    if row.reference:
        entry["reference"] = row.reference
        reference = medians.get(row.reference)
        base = None if reference is None else figure(reference, row.counter)
        compared = None
        if value is not None and base:
            entry["reference_value"] = base
            entry["ratio"] = compared = value / base
    if row.goal:
        entry["goal"] = row.goal
    if row.threshold is not None and compared is not None:
        if row.more_is_better:
            entry["goal_met"] = compared >= row.threshold
        else:
            entry["goal_met"] = compared <= row.threshold
    return entry


def table_line(entry):
    if entry.get("error"):
        figures = ["error: " + entry["error"]]
    elif entry.get("missing"):
        figures = ["not run"]
    else:
        spread = f" ±{100 * entry['cv']:.0f}%" if "cv" in entry else ""
        figures = [format_time(entry["median_ns"]) + spread]
        figures += [format_counter(key, value) for key, value in sorted(entry["counters"].items())]
    ratio = ""
    if "ratio" in entry:
        ratio = f"{entry['ratio']:.2f}x"
    goal = entry.get("goal", "")
    if "goal_met" in entry:
        goal += "  MET" if entry["goal_met"] else "  MISSED"
    return [entry["label"], "  ".join(figures), ratio, goal]


def print_table(sections):
    header = ["benchmark", "median (±cv)  counters", "ratio", "goal"]
    lines = [line for _, entries in sections for line in map(table_line, entries)]
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *lines)]

    def show(cells):
        print("  ".join(str(cell).ljust(width) for cell, width in zip(cells, widths)).rstrip())

    show(header)
    for section, entries in sections:
        print()
        print(f"== {section}")
        for entry in entries:
            show(table_line(entry))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", nargs="+", help="Google Benchmark JSON files")
    parser.add_argument("--json", help="where to write the table as JSON")
    arguments = parser.parse_args()

    medians, spreads, errors, context = load(arguments.results)
    sections = {}
    named = set()
    for row in ROWS:
        named.update(name for name in (row.benchmark, row.reference) if name)
        entry = evaluate(row, medians, spreads, errors)
        if not entry.get("missing"):
            sections.setdefault(row.section, []).append(entry)
    for name in sorted((set(medians) | set(errors)) - named):
        entry = {"section": "other", "label": name}
        entry.update(describe(name, medians, spreads, errors))
        sections.setdefault("other", []).append(entry)

    machine = {key: context.get(key) for key in ("date", "host_name", "num_cpus", "mhz_per_cpu",
                                                  "load_avg", "cpu_scaling_enabled")}
    print("machine: " + ", ".join(f"{key}={value}" for key, value in machine.items()))
    print_table(list(sections.items()))
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as file:
            json.dump({"machine": machine, "rows": [e for es in sections.values() for e in es]},
                      file, indent=2)
            file.write("\n")
    missed = [e for es in sections.values() for e in es if e.get("goal_met") is False]
    if missed:
        print(f"\n{len(missed)} goal(s) missed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
