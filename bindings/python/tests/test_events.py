"""Events through the agent and back, and Terminate2: each case in a
process of its own, since a registration polls for the process's one
session until Terminate2, which is final."""

from __future__ import annotations

import subprocess
import sys
import textwrap
import threading
from typing import Callable, List

import pytest

import hestalclient
from conftest import PATIENCE, AgentFolder, wait_until

pytestmark = pytest.mark.own_process


def dispatch_once_polled(client: hestalclient.Client, service: str, data: str) -> None:
    """Dispatches until the agent queues the event for this process's
    session, which it does only once the session has polled."""
    wait_until(
        "the event queued for the registration",
        lambda: client.dispatch_event(service, "test", "app", "ext", data).message
        == "Queued for 1 sessions",
    )


def test_an_event_round_trip_through_events(client: hestalclient.Client) -> None:
    with client.events("stream", timeout=PATIENCE) as stream:
        dispatch_once_polled(client, "stream", "first")
        assert next(stream) == hestalclient.Event("test", "app", "ext", "first", 0, "ok")
        # The session has polled: every later event is queued for it.
        assert client.dispatch_event("stream", "test", "app", None, None).message == (
            "Queued for 1 sessions"
        )
        assert next(stream) == hestalclient.Event("test", "app", None, None, 0, "ok")
    # Closed: the iteration has ended, though the registration lasts.
    assert list(stream) == []


def test_terminate2_ends_the_streams(client: hestalclient.Client) -> None:
    stream = client.events("ended", timeout=PATIENCE)
    dispatch_once_polled(client, "ended", "before")
    assert next(stream).data == "before"
    client.terminate2()
    assert list(stream) == []


def test_a_callback_that_raises_is_reported_and_the_thread_goes_on(
    client: hestalclient.Client, monkeypatch: pytest.MonkeyPatch
) -> None:
    lock = threading.Condition()
    reported: List[BaseException] = []
    reported_objects: List[str] = []
    delivered: List[str] = []
    threads: List[int] = []

    def hook(unraisable: "sys.UnraisableHookArgs") -> None:
        with lock:
            assert unraisable.exc_value is not None
            reported.append(unraisable.exc_value)
            reported_objects.append(repr(unraisable.object))
            lock.notify_all()

    def on_event(event: hestalclient.Event) -> None:
        with lock:
            threads.append(threading.get_ident())
            delivered.append(event.data or "")
            lock.notify_all()
        if event.data == "raise":
            raise ValueError("raised on purpose")

    monkeypatch.setattr(sys, "unraisablehook", hook)
    client.register_for_events("raising", on_event)
    dispatch_once_polled(client, "raising", "raise")
    with lock:
        assert lock.wait_for(lambda: len(reported) == 1, PATIENCE)
    assert isinstance(reported[0], ValueError) and str(reported[0]) == "raised on purpose"
    assert "on_event" in reported_objects[0] and "'raising'" in reported_objects[0]
    # The event thread polls on and delivers the next event.
    assert client.dispatch_event("raising", "test", "app", None, "after").message == (
        "Queued for 1 sessions"
    )
    with lock:
        assert lock.wait_for(lambda: "after" in delivered, PATIENCE)
    assert delivered == ["raise", "after"]
    assert len(reported) == 1
    assert threading.get_ident() not in threads and len(set(threads)) == 1


def test_terminate2_is_final_for_the_control_calls(
    client: hestalclient.Client, capfd: pytest.CaptureFixture[str]
) -> None:
    assert client.dispatch_event("final", "test", "app").status == 0
    client.terminate2()
    client.terminate2()
    def ignore(event: hestalclient.Event) -> None:
        pass

    calls: List[Callable[[], object]] = [
        lambda: client.dispatch_event("final", "test", "app"),
        lambda: client.check_for_updates("final", "https://updates.example", "etag"),
        lambda: client.connect("final", True),
        lambda: client.register_for_events("final", ignore),
    ]
    for call in calls:
        with pytest.raises(hestalclient.HestalError):
            call()
    assert capfd.readouterr().err.count("RZIllegalState: Tried to aquire CtrlService") == 4
    # The main pipe's calls work on.
    assert client.invoke("echo", "echo", "after") == "after"


def test_a_process_exits_with_a_registration_and_a_call_under_way(
    agent: AgentFolder,
) -> None:
    # At exit the package ends the event thread and waits for the callback
    # of the call, so that neither calls into an interpreter going away.
    # The first call has the agent started and reached, so that it ends
    # soon after its last client rather than waiting for a first one.
    script = textwrap.dedent(
        """
        import hestalclient
        hestalclient.invoke("echo", "echo", "started")
        hestalclient.register_for_events("exiting", print)
        hestalclient.invoke_async("echo", "progress", "1000")
        """
    )
    run = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=PATIENCE
    )
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
