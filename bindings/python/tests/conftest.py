"""The package against the reference agent that the library starts, on
pipes of the tests' own: a private pipe folder (RZ_PIPE_DIR), the agent
installed below the build (HESTALCLIENT_TEST_AGENT_ROOT) and configured to
end a second after its last client, with its pid, config and log files in a
scratch folder. The library is the one HESTALCLIENT_LIBRARY names.

Tests marked own_process run in a Python process of their own (through
pytest), with an agent of their own, for what lasts for a process and for
an agent: a registration for events, whose polls share the process's one
session, which the agent keeps queueing events for; and Terminate2.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import IO, Callable, Dict, Iterator, Optional, Tuple

import pytest

import hestalclient

# Far more than any step takes on a loaded machine, so that only a step
# that never happens fails, and then in the end rather than by hanging.
PATIENCE = 60.0

# Set in a process that runs one own_process test: that test's node id.
_INNER = "HESTALCLIENT_TEST_INNER"


def wait_until(what: str, predicate: Callable[[], bool], patience: float = PATIENCE) -> None:
    """Returns once predicate holds; fails naming what when patience runs out
    first. Tried at once, then after pauses growing from 1 ms to 20 ms, for
    conditions no one signals (a process that ends)."""
    deadline = time.monotonic() + patience
    pause = 0.001
    while not predicate():
        if time.monotonic() >= deadline:
            pytest.fail(f"gave up waiting for {what} after {patience:.0f} s")
        time.sleep(pause)
        pause = min(2 * pause, 0.02)


def _process_runs(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


@dataclass(frozen=True)
class AgentFolder:
    """Where the tests' agent keeps its files."""

    path: Path

    @property
    def pid_file(self) -> Path:
        return self.path / "agent.pid"

    @property
    def log_file(self) -> Path:
        return self.path / "agent.log"

    def running_pid(self) -> Optional[int]:
        """The process id in the pid file once it holds all of it."""
        try:
            text = self.pid_file.read_text()
        except FileNotFoundError:
            return None
        return int(text) if text.endswith("\n") and text.strip().isdigit() else None


@pytest.fixture(scope="session")
def agent() -> Iterator[AgentFolder]:
    """The environment in which the library starts the tests' agent; at the
    end, the wait for that agent to end."""
    root = os.environ.get("HESTALCLIENT_TEST_AGENT_ROOT")
    if not root:
        pytest.exit("HESTALCLIENT_TEST_AGENT_ROOT names no agent installation", returncode=2)
    folder = AgentFolder(Path(tempfile.mkdtemp(prefix="hestalclient-python-")))
    pipes = folder.path / "pipes"
    pipes.mkdir(mode=0o700)
    config = folder.path / "agent.conf"
    config.write_text(
        "# The agent of the Python package's tests\n"
        "idle-exit=1\n"
        "hold=0.5\n"
        f"pid-file={folder.pid_file}\n"
        f"log-file={folder.log_file}\n"
    )
    variables = {
        "RZ_PIPE_DIR": str(pipes),
        "CommonProgramFiles(x86)": root,
        "zirvo-qor.launchparam": f"--config={config}",
    }
    os.environ.update(variables)
    try:
        yield folder
    finally:
        pid = folder.running_pid()
        if pid is not None:
            ending: int = pid
            wait_until("the agent to end", lambda: not _process_runs(ending))
        for name in variables:
            del os.environ[name]
        shutil.rmtree(folder.path, ignore_errors=True)


@pytest.fixture(scope="session")
def client(agent: AgentFolder) -> Iterator[hestalclient.Client]:
    """The library, loaded once a process; shut down at the end."""
    loaded = hestalclient.load()
    yield loaded
    loaded.terminate2()
    loaded.terminate()


# The processes of the own_process tests, started all at once when the
# tests have been collected, by node id; their output goes to files, read
# when each has ended.
_processes: Dict[str, Tuple["subprocess.Popen[bytes]", IO[bytes]]] = {}


def _runs_in_own_process(item: pytest.Item) -> bool:
    return item.get_closest_marker("own_process") is not None and os.environ.get(_INNER) is None


def pytest_collection_finish(session: pytest.Session) -> None:
    for item in session.items:
        if not _runs_in_own_process(item) or not isinstance(item, pytest.Function):
            continue
        output = tempfile.TemporaryFile()
        process = subprocess.Popen(
            [
                sys.executable,
                "-m",
                "pytest",
                "-q",
                "-p",
                "no:cacheprovider",
                "--rootdir",
                str(item.config.rootpath),
                f"{item.path}::{item.name}",
            ],
            env={**os.environ, _INNER: item.nodeid},
            stdout=output,
            stderr=subprocess.STDOUT,
        )
        _processes[item.nodeid] = (process, output)


def pytest_pyfunc_call(pyfuncitem: pytest.Function) -> Optional[bool]:
    """The outcome of an own_process test's process, in place of the test;
    in that process, the test."""
    if not _runs_in_own_process(pyfuncitem):
        return None
    process, output = _processes.pop(pyfuncitem.nodeid)
    with output:
        try:
            process.wait(4 * PATIENCE)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        output.seek(0)
        text = output.read().decode(errors="replace")
    if process.returncode != 0:
        pytest.fail(f"{pyfuncitem.nodeid} failed in its own process:\n{text}", pytrace=False)
    return True
