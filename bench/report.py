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

The rows of calls to a peer process (invoke_bench) come once per CPU
placement, their reference in the same placement; their sections name the
placement as the bench binary described it, and they show the CPU time and
system calls per call of host and peer, "n/a" where the binary could not
count them.
"""

import argparse
import json
import math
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
    # The placement of a row of calls to a peer process (PLACEMENTS).
    placement: Optional[str] = None
    # At most this many system calls per call, on each side.
    syscall_goal: Optional[float] = None
    # Whether the figure cell lists the benchmark's other counters too.
    show_counters: bool = True


# The placements of invoke_bench, as its benchmark names spell them, with a
# title for the table.
PLACEMENTS = {
    "one_cpu": "one CPU",
    "two_busy_cpus": "two busy CPUs",
    "unpinned": "unpinned",
}

# The counters of a row of calls to a peer, each in a column of its own:
# (counter, column title).
PER_CALL = (
    ("host_cpu_per_call_ns", "host CPU/call"),
    ("peer_cpu_per_call_ns", "peer CPU/call"),
    ("host_syscalls_per_call", "host syscalls/call"),
    ("peer_syscalls_per_call", "peer syscalls/call"),
)
SYSCALLS = ("host_syscalls_per_call", "peer_syscalls_per_call")


SAMPLE_TREES = ("handshake", "invoke", "records")


def serializer_rows():
    rows = []
    for step, threshold in (("Encode", 1.3), ("Decode", 5.0)):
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


def placed(family, placement, rest=""):
    """The name of a benchmark of invoke_bench in one placement."""
    return f"{family}/{placement}{rest}"


# The goals of a warm Invoke against the raw ping-pong, by placement: where
# the CPUs halt between calls (unpinned), the ratio is shown without one.
ROUND_TRIP_GOALS = {
    "one_cpu": {"median": 1.25, "p99": 1.3},
    "two_busy_cpus": {"median": 1.05, "p99": 1.3},
}
# Throughput over one thread; judged unpinned only, where the threads can
# have a CPU each.
THROUGHPUT_GOALS = {2: 1.9, 4: 1.8, 8: 1.8}
THROUGHPUT_GOAL_PLACEMENT = "unpinned"
# System calls per warm Invoke, on the host and per request in the agent.
INVOKE_SYSCALLS = 2


def invoke_rows(placement):
    section = "Invoke round trip vs a raw socket ping-pong of the same bytes"
    raw = placed("BM_RawPingPong", placement)
    invoke = placed("BM_InvokeRoundTrip", placement)
    direct = placed("BM_RawInvokeToAgent", placement, "/real_time/threads:1")
    goals = ROUND_TRIP_GOALS.get(placement, {})

    def goal(figure):
        threshold = goals.get(figure)
        return {} if threshold is None else {"goal": f"<= {threshold:g}x raw",
                                             "threshold": threshold}

    common = {"section": section, "placement": placement, "show_counters": False}
    return [
        Row(label="raw socket, median", benchmark=raw, counter="median_ns", **common),
        Row(label="raw socket, p99", benchmark=raw, counter="p99_ns", **common),
        Row(label="Invoke, median", benchmark=invoke, reference=raw, counter="median_ns",
            syscall_goal=INVOKE_SYSCALLS, **goal("median"), **common),
        Row(label="Invoke, p99", benchmark=invoke, reference=raw, counter="p99_ns",
            **goal("p99"), **common),
        Row(label="plain client to the reference agent, median", benchmark=direct,
            reference=raw, counter="median_ns", **common),
    ]


def throughput_rows(placement):
    section = "Parallel throughput (calls/s; the invocation service has 2 connections)"
    common = {"section": section, "placement": placement, "show_counters": False,
              "counter": "items_per_second"}
    rows = []
    for label, family, counts in (("Invoke", "BM_InvokeThroughput", (2, 4, 8)),
                                  ("InvokeAsync", "BM_InvokeAsyncThroughput", (2, 4, 8)),
                                  ("plain client to the agent", "BM_RawInvokeToAgent", (2,))):
        single = placed(family, placement, "/real_time/threads:1")
        rows.append(Row(label=f"{label}, 1 thread", benchmark=single, **common))
        for threads in counts:
            goal = {}
            if family != "BM_RawInvokeToAgent" and placement == THROUGHPUT_GOAL_PLACEMENT:
                threshold = THROUGHPUT_GOALS[threads]
                goal = {"goal": f">= {threshold:g}x 1 thread", "threshold": threshold}
            rows.append(Row(label=f"{label}, {threads} threads",
                            benchmark=placed(family, placement, f"/real_time/threads:{threads}"),
                            reference=single, more_is_better=True, **goal, **common))
    return rows


def memory_rows():
    section = "Allocations and memory"
    return [
        Row(section, "heap allocations per warm Invoke", "BM_InvokeAllocations",
            goal="< 25", threshold=24, counter="allocations_per_call"),
        Row(section, "resident memory growth, 10,000 → 100,000 calls (KiB)",
            "BM_InvokeResidentMemory/iterations:1/real_time", goal="no growth", threshold=0,
            counter="rss_growth_kib"),
    ]


# The agent's accept and first answer beside idle clients must not grow with
# their number.
IDLE_COUNTS = (100, 1000)


def accept_rows():
    section = "Agent: accept + one call with N idle connections (unpinned)"
    single = "BM_AcceptAndCall/1/real_time"
    rows = [Row(section, "1 idle connection", single)]
    for count in IDLE_COUNTS:
        rows.append(Row(section, f"{count:,} idle connections", f"BM_AcceptAndCall/{count}/real_time",
                        single, "<= 1.25x 1 idle", 1.25))
    return rows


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
ROWS = (serializer_rows() + foundation_rows() +
        [row for placement in PLACEMENTS for row in invoke_rows(placement)] +
        [row for placement in PLACEMENTS for row in throughput_rows(placement)] +
        memory_rows() + accept_rows() + cold_start_rows())

# Fields of a benchmark record that are not counters.
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "aggregate_name", "aggregate_unit",
    "iterations", "real_time", "cpu_time", "time_unit", "error_occurred", "error_message",
    "label",
}
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(paths):
    """Median records by run name, the spread records (coefficient of
    variation) where known, errors, the context of all files (the first
    file's value of a key wins) and each binary's load average as it
    started."""
    medians, spreads, errors, context, loads = {}, {}, {}, {}, {}
    for path in paths:
        with open(path, encoding="utf-8") as file:
            text = file.read()
        try:
            report = json.loads(text)
        except json.JSONDecodeError:
            # A binary that failed before or while writing its results.
            print(f"report.py: no results in {path}", file=sys.stderr)
            continue
        own = report.get("context", {})
        for key, value in own.items():
            context.setdefault(key, value)
        if "load_avg" in own:
            binary = own.get("executable", path).rsplit("/", 1)[-1]
            loads[binary] = [round(value, 2) for value in own["load_avg"]]
        for record in report.get("benchmarks", []):
            name = record.get("run_name", record["name"])
            if record.get("error_occurred"):
                errors[name] = record.get("error_message", "error")
                continue
            aggregate = record.get("aggregate_name")
            if aggregate == "median" or (aggregate is None and name not in medians):
                medians[name] = record
            elif aggregate == "cv":
                spreads[name] = record
    return medians, spreads, errors, context, loads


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
        if value >= 1e6:
            return f"{value / 1e6:.3g} M items/s"
        return f"{value / 1e3:.3g}k items/s" if value >= 1e4 else f"{value:.4g} items/s"
    if key.endswith("_ns"):
        return f"{key[:-3]}={format_time(value)}"
    if abs(value) >= 1e6:
        return f"{key}={value / 1e6:.3g}M"
    if abs(value) >= 1e4:
        return f"{key}={value / 1e3:.3g}k"
    return f"{key}={value:.4g}"


def format_figure(counter, value):
    """A row's figure on its own: a time, a rate, or a plain number."""
    if counter is None or counter.endswith("_ns"):
        return format_time(value)
    if counter == "items_per_second":
        return format_counter(counter, value)
    return f"{value:.4g}"


def describe(name, medians, spreads, errors):
    """The figures of one benchmark, for the table and for the JSON."""
    if name in errors:
        return {"benchmark": name, "error": errors[name]}
    record = medians.get(name)
    if record is None:
        return {"benchmark": name, "missing": True}
    entry = {"benchmark": name, "median_ns": nanoseconds(record), "counters": counters(record)}
    if name in spreads:
        entry["cv"] = spreads[name]["real_time"]
    return entry


def figure(record, counter):
    """The row's figure of one record: its counter, else its time; None when
    the record lacks the counter."""
    if counter is None:
        return nanoseconds(record)
    return counters(record).get(counter)


def section_title(row, context):
    """A row's section, with the placement the bench binary described."""
    if row.placement is None:
        return row.section
    where = context.get(f"placement {row.placement}")
    title = PLACEMENTS[row.placement]
    return f"{row.section}; {title}" + (f" ({where})" if where else "")


def evaluate(row, medians, spreads, errors, context=None):
    entry = {"section": section_title(row, context or {}), "label": row.label}
    entry.update(describe(row.benchmark, medians, spreads, errors))
    record = medians.get(row.benchmark)
    value = None if record is None else figure(record, row.counter)
    if row.counter and value is not None:
        entry["figure"] = row.counter
        entry["value"] = value
        spread = spreads.get(row.benchmark, {}).get(row.counter)
        if spread is not None:
            entry["figure_cv"] = spread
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
    if row.placement is not None:
        entry["placement"] = row.placement
        found = {} if record is None else counters(record)
        # None where the binary could not count: "n/a".
        entry["per_call"] = {key: found.get(key) for key, _ in PER_CALL}
        if row.syscall_goal is not None:
            entry["syscall_goal"] = row.syscall_goal
            calls = [entry["per_call"][key] for key in SYSCALLS]
            if None not in calls:
                entry["syscall_goal_met"] = max(calls) <= row.syscall_goal
    if not row.show_counters:
        entry["hide_counters"] = True
    return entry


def format_per_call(key, value):
    if value is None:
        return "n/a"
    return format_time(value) if key.endswith("_ns") else f"{value:.2f}"


def goal_text(entry):
    goals = []
    if "goal" in entry:
        goal = entry["goal"]
        if "goal_met" in entry:
            goal += "  MET" if entry["goal_met"] else "  MISSED"
        goals.append(goal)
    if "syscall_goal" in entry:
        goal = f"syscalls <= {entry['syscall_goal']:g} each side"
        if "syscall_goal_met" in entry:
            goal += "  MET" if entry["syscall_goal_met"] else "  MISSED"
        goals.append(goal)
    return "; ".join(goals)


def table_line(entry):
    per_call = entry.get("per_call")
    columns = [] if per_call is None else [format_per_call(key, per_call[key])
                                           for key, _ in PER_CALL]
    if entry.get("error"):
        return [entry["label"], "error: " + entry["error"], "", ""] + ["" for _ in columns]
    if entry.get("missing"):
        return [entry["label"], "not run", "", ""] + ["" for _ in columns]
    if "value" in entry:
        spread = entry.get("figure_cv")
        figures = [format_figure(entry["figure"], entry["value"])]
    else:
        spread = entry.get("cv")
        figures = [format_time(entry["median_ns"])]
    # The spread of a figure that is 0 in every repetition is not a number.
    if spread is not None and math.isfinite(spread):
        figures[0] += f" ±{100 * spread:.0f}%"
    if not entry.get("hide_counters"):
        figures += [format_counter(key, value) for key, value in sorted(entry["counters"].items())
                    if key != entry.get("figure")]
    ratio = f"{entry['ratio']:.2f}x" if "ratio" in entry else ""
    return [entry["label"], "  ".join(figures), ratio, goal_text(entry)] + columns


def print_table(sections):
    """Each section with its own header and column widths: the rows of calls
    to a peer have the per-call columns, the others their counters."""
    for number, (section, entries) in enumerate(sections):
        per_call = any("per_call" in entry for entry in entries)
        header = ["benchmark", "figure (±cv)" if per_call else "median (±cv)  counters",
                  "ratio", "goal"]
        if per_call:
            header += [title for _, title in PER_CALL]
        lines = [table_line(entry) for entry in entries]
        # A benchmark's per-call figures once, on its first row.
        for line, entry, before in zip(lines[1:], entries[1:], entries):
            if per_call and entry.get("benchmark") == before.get("benchmark"):
                line[4:] = ["" for _ in line[4:]]
        widths = [max(len(str(cell)) for cell in column) for column in zip(header, *lines)]

        def show(cells):
            print("  ".join(str(cell).ljust(width) for cell, width in zip(cells, widths)).rstrip())

        if number:
            print()
        print(f"== {section}")
        show(header)
        for line in lines:
            show(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", nargs="+", help="Google Benchmark JSON files")
    parser.add_argument("--json", help="where to write the table as JSON")
    arguments = parser.parse_args()

    medians, spreads, errors, context, loads = load(arguments.results)
    sections = {}
    named = set()
    for row in ROWS:
        named.update(name for name in (row.benchmark, row.reference) if name)
        entry = evaluate(row, medians, spreads, errors, context)
        if not entry.get("missing"):
            sections.setdefault(entry["section"], []).append(entry)
    for name in sorted((set(medians) | set(errors)) - named):
        entry = {"section": "other", "label": name}
        entry.update(describe(name, medians, spreads, errors))
        sections.setdefault("other", []).append(entry)

    machine = {key: context.get(key) for key in ("date", "host_name", "num_cpus", "mhz_per_cpu",
                                                  "cpu_scaling_enabled")}
    machine["load_avg"] = loads
    machine["placements"] = {name: context.get(f"placement {name}") for name in PLACEMENTS
                             if f"placement {name}" in context}
    machine["syscall_counting"] = context.get("syscall counting")
    print("machine: " + ", ".join(f"{key}={machine[key]}" for key in
                                  ("date", "host_name", "num_cpus", "mhz_per_cpu",
                                   "cpu_scaling_enabled")))
    print("load average (1, 5, 15 min) as each binary started: " +
          "; ".join(f"{binary} {' '.join(map(str, load))}" for binary, load in loads.items()))
    if machine["syscall_counting"]:
        print(f"system calls: {machine['syscall_counting']}")
    print()
    print_table(list(sections.items()))
    if arguments.json:
        with open(arguments.json, "w", encoding="utf-8") as file:
            json.dump({"machine": machine, "rows": [e for es in sections.values() for e in es]},
                      file, indent=2)
            file.write("\n")
    missed = [e for es in sections.values() for e in es
              if e.get("goal_met") is False or e.get("syscall_goal_met") is False]
    if missed:
        print(f"\n{len(missed)} row(s) with a goal missed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
