"""The five-line example of the project's README, run as a user runs it."""

from __future__ import annotations

import subprocess
import sys
from pathlib import Path

import pytest

from conftest import PATIENCE, AgentFolder

README = Path(__file__).resolve().parents[3] / "README.md"


def readme_example() -> str:
    """The indented block that begins with "import hestalclient" in the
    README's Python section."""
    lines = README.read_text(encoding="utf-8").split("## Python\n", 1)[1].splitlines()
    start = lines.index("    import hestalclient")
    block = []
    for line in lines[start:]:
        if not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block) + "\n"


def test_the_readme_example_runs(agent: AgentFolder) -> None:
    if not README.exists():
        pytest.skip("the tests run outside the source tree")
    example = readme_example()
    assert len(example.splitlines()) == 5
    run = subprocess.run(
        [sys.executable, "-c", example], capture_output=True, text=True, timeout=PATIENCE
    )
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[:2] == ["HELLO, AGENT", "desserts"]
    assert lines[2].startswith("UpdateInfo(status=0, etag='yav-")
    assert run.stderr == ""
