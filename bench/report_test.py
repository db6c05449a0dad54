#!/usr/bin/env python3
"""Checks report.py's rows of calls to a peer: ratios within one placement,
the sections naming their placement, goals by placement, and n/a where the
system calls were not counted."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import report  # noqa: E402

CONTEXT = {
    "date": "2027-01-01T00:00:00+00:00",
    "executable": "build/bench/bin/invoke_bench",
    "load_avg": [1.5, 1.0, 0.5],
    "placement one_cpu": "host and peer on CPU 3",
    "placement two_busy_cpus": "host on CPU 3, peer on CPU 4",
    "placement unpinned": "host and peer free on CPUs 0-4",
}


def median(name, time_ns, **counters):
    return dict({"name": name + "_median", "run_name": name, "run_type": "aggregate",
                 "aggregate_name": "median", "real_time": time_ns, "time_unit": "ns"}, **counters)


def per_call(syscalls=True):
    figures = {"host_cpu_per_call_ns": 3000.0, "peer_cpu_per_call_ns": 2500.0}
    if syscalls:
        figures.update(host_syscalls_per_call=2.0, peer_syscalls_per_call=4.0)
    return figures


def calls(placement, raw_ns, invoke_ns, syscalls=True):
    """The round-trip benchmarks of one placement."""
    return [
        median(f"BM_RawPingPong/{placement}", raw_ns, median_ns=raw_ns, p99_ns=2 * raw_ns,
               **per_call(syscalls)),
        median(f"BM_InvokeRoundTrip/{placement}", invoke_ns, median_ns=invoke_ns,
               p99_ns=2 * invoke_ns, **per_call(syscalls)),
    ]


def throughput(placement, one, two):
    name = f"BM_InvokeThroughput/{placement}/real_time/threads:"
    return [median(name + "1", 1e9 / one, items_per_second=one, **per_call()),
            median(name + "2", 1e9 / two, items_per_second=two, **per_call())]


class PlacedRowsTest(unittest.TestCase):
    def run_report(self, benchmarks):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "invoke_bench.json")
            target = os.path.join(folder, "results.json")
            with open(source, "w", encoding="utf-8") as file:
                json.dump({"context": CONTEXT, "benchmarks": benchmarks}, file)
            printed = io.StringIO()
            argv = sys.argv
            sys.argv = ["report.py", "--json", target, source]
            try:
                with contextlib.redirect_stdout(printed):
                    report.main()
            finally:
                sys.argv = argv
            with open(target, encoding="utf-8") as file:
                return printed.getvalue(), json.load(file)

    @staticmethod
    def row(results, placement, label):
        return next(row for row in results["rows"]
                    if row.get("placement") == placement and row["label"] == label)

    def test_ratios_and_goals_stay_within_a_placement(self):
        # The unpinned raw ping-pong is much faster: a ratio across
        # placements would be 10x.
        _, results = self.run_report(calls("one_cpu", 10000, 12000) +
                                     calls("two_busy_cpus", 20000, 22000) +
                                     calls("unpinned", 1200, 30000))
        cases = [
            # placement, ratio, goal, met
            ("one_cpu", 1.2, "<= 1.25x raw", True),
            ("two_busy_cpus", 1.1, "<= 1.05x raw", False),
            ("unpinned", 25.0, None, None),
        ]
        for placement, ratio, goal, met in cases:
            with self.subTest(placement=placement):
                row = self.row(results, placement, "Invoke, median")
                self.assertAlmostEqual(row["ratio"], ratio)
                self.assertEqual(row.get("goal"), goal)
                self.assertEqual(row.get("goal_met"), met)
                self.assertEqual(row["reference"], f"BM_RawPingPong/{placement}")

    def test_sections_name_their_placement(self):
        printed, results = self.run_report(calls("one_cpu", 10000, 12000) +
                                           calls("unpinned", 9000, 12000))
        self.assertIn("== Invoke round trip vs a raw socket ping-pong of the same bytes; "
                      "one CPU (host and peer on CPU 3)", printed)
        self.assertIn("; unpinned (host and peer free on CPUs 0-4)", printed)
        self.assertNotIn("two busy CPUs", printed)
        self.assertEqual(results["machine"]["placements"]["one_cpu"], "host and peer on CPU 3")
        self.assertEqual(results["machine"]["load_avg"], {"invoke_bench": [1.5, 1.0, 0.5]})

    def test_syscalls_not_counted_show_as_not_available(self):
        printed, results = self.run_report(calls("one_cpu", 10000, 12000, syscalls=False))
        row = self.row(results, "one_cpu", "Invoke, median")
        self.assertEqual(row["per_call"]["host_cpu_per_call_ns"], 3000.0)
        self.assertIsNone(row["per_call"]["host_syscalls_per_call"])
        self.assertNotIn("syscall_goal_met", row)
        line = next(line for line in printed.splitlines() if line.startswith("Invoke, median"))
        self.assertIn("3 us", line)
        self.assertEqual(line.split()[-2:], ["n/a", "n/a"])

    def test_syscall_goal_holds_for_both_sides(self):
        # The peer's 4 calls miss the goal of 2, though the host's 2 meet it.
        printed, results = self.run_report(calls("one_cpu", 10000, 12000))
        row = self.row(results, "one_cpu", "Invoke, median")
        self.assertFalse(row["syscall_goal_met"])
        self.assertIn("syscalls <= 2 each side  MISSED", printed)

    def test_throughput_goals_only_unpinned(self):
        _, results = self.run_report(throughput("one_cpu", 20000, 20000) +
                                     throughput("unpinned", 20000, 39000))
        pinned = self.row(results, "one_cpu", "Invoke, 2 threads")
        free = self.row(results, "unpinned", "Invoke, 2 threads")
        self.assertAlmostEqual(pinned["ratio"], 1.0)
        self.assertNotIn("goal", pinned)
        self.assertAlmostEqual(free["ratio"], 1.95)
        self.assertTrue(free["goal_met"])

    def test_a_benchmarks_per_call_figures_print_once(self):
        printed, _ = self.run_report(calls("one_cpu", 10000, 12000))
        median_line, p99_line = [line for line in printed.splitlines()
                                 if line.startswith("raw socket")]
        self.assertEqual(median_line.split()[-6:], ["3", "us", "2.5", "us", "2.00", "4.00"])
        self.assertEqual(p99_line.split(), ["raw", "socket,", "p99", "20", "us"])


if __name__ == "__main__":
    unittest.main()
