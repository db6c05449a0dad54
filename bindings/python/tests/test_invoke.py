"""invoke, invoke_async and terminate against the reference agent's "echo"
service."""

from __future__ import annotations

import os
import threading
from concurrent.futures import wait
from typing import List

import pytest

import hestalclient
from conftest import PATIENCE, wait_until


@pytest.mark.parametrize(
    "function, request_text, response",
    [
        ("echo", "hello, agent", "hello, agent"),
        ("upper", "h\u00e9llo", "H\u00e9LLO"),
        ("reverse", "a\U0001f600b", "b\U0001f600a"),
        ("echo", "", ""),
        # A lone surrogate crosses as that UTF-16 unit, both ways.
        ("reverse", "x\udc80", "\udc80x"),
        # U+0000 reaches the agent; the response is cut at it.
        ("reverse", "a\0b", "b"),
    ],
)
def test_invoke_returns_the_response(
    client: hestalclient.Client, function: str, request_text: str, response: str
) -> None:
    assert client.invoke("echo", function, request_text) == response


def test_a_failed_invoke_raises_and_the_line_says_why(
    client: hestalclient.Client, capfd: pytest.CaptureFixture[str]
) -> None:
    with pytest.raises(hestalclient.HestalError) as raised:
        client.invoke("echo", "fail", "on purpose")
    assert raised.value.call == "Invoke"
    assert raised.value.reason is None
    assert "standard error" in str(raised.value)
    assert "ERROR rzfoundation::ncomm::NCException: on purpose" in capfd.readouterr().err


def test_arguments_that_are_not_text_fail_before_the_call(client: hestalclient.Client) -> None:
    with pytest.raises(TypeError, match="request must be a str, not bytes"):
        client.invoke("echo", "echo", b"raw")  # type: ignore[arg-type]
    with pytest.raises(TypeError, match="service must be a str, not NoneType"):
        client.invoke_async(None, "echo", "x")  # type: ignore[arg-type]


def test_a_future_is_resolved_on_a_thread_of_the_library(client: hestalclient.Client) -> None:
    # A done-callback added before the response comes runs on the thread
    # that resolves the future; one added after, here. Calls are made until
    # one response comes after its callback was added.
    caller = threading.get_ident()
    resolved_on: List[int] = []

    def resolved_elsewhere() -> bool:
        future = client.invoke_async("echo", "progress", "100")
        ran = threading.Event()

        def record(_: object) -> None:
            resolved_on.append(threading.get_ident())
            ran.set()

        future.add_done_callback(record)
        assert future.result(PATIENCE) == "Completed 100 steps"
        assert future.token.isdigit()
        assert not future.cancel()
        assert ran.wait(PATIENCE)
        return resolved_on[-1] != caller

    wait_until("a response that came after its callback was added", resolved_elsewhere)


def test_tokens_are_distinct_and_every_future_resolves(client: hestalclient.Client) -> None:
    futures = [client.invoke_async("echo", "upper", f"call {i}") for i in range(20)]
    finished, _ = wait(futures, PATIENCE)
    assert len(finished) == 20
    assert [f.result() for f in futures] == [f"CALL {i}" for i in range(20)]
    tokens = [int(f.token) for f in futures]
    assert len(set(tokens)) == 20 and tokens == sorted(tokens)


@pytest.mark.parametrize(
    "function, request_text, reason",
    [
        ("fail", 'a <"quoted"> & \'b\'', 'a <"quoted"> & \'b\''),
        ("nosuch", "x", None),
    ],
)
def test_a_failed_invoke_async_fails_its_future_with_the_reason(
    client: hestalclient.Client, function: str, request_text: str, reason: str
) -> None:
    future = client.invoke_async("echo", function, request_text)
    error = future.exception(PATIENCE)
    assert isinstance(error, hestalclient.HestalError)
    assert error.call == "InvokeAsync"
    assert error.reason
    if reason is not None:
        assert error.reason == reason


def test_terminate_is_not_final(client: hestalclient.Client) -> None:
    assert client.invoke("echo", "echo", "before") == "before"
    client.terminate()
    client.terminate()
    assert client.invoke("echo", "echo", "after") == "after"
    assert client.invoke_async("echo", "echo", "async after").result(PATIENCE) == "async after"


def _resident_bytes() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def _open_descriptors() -> int:
    return len(os.listdir("/proc/self/fd"))


def test_a_thousand_invokes_leave_no_growth(client: hestalclient.Client) -> None:
    request = "x" * 1000
    # The warm-up fills the connection pool, the library's caches and
    # Python's own.
    for _ in range(200):
        client.invoke("echo", "upper", request)
    resident, descriptors = _resident_bytes(), _open_descriptors()
    for _ in range(1000):
        assert client.invoke("echo", "upper", request) == request.upper()
    # A leak of the response alone would be a megabyte.
    assert _resident_bytes() - resident < 4 * 1024 * 1024
    assert _open_descriptors() - descriptors <= 2
