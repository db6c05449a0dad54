"""Update checks, dispatched events and the identity calls, on the control
pipe; and the secrets they carry, which nothing shows."""

from __future__ import annotations

import os
import subprocess
import sys
import textwrap

import pytest

import hestalclient
from conftest import PATIENCE, AgentFolder


def test_an_update_check_gives_the_etag_to_send_next(client: hestalclient.Client) -> None:
    first = client.check_for_updates("updates", "https://updates.example/feed", "old-etag")
    assert first.status == 0 and first.message == "Update available"
    assert first.etag is not None and first.etag.startswith("yav-")
    again = client.check_for_updates("updates", "https://updates.example/feed", first.etag)
    assert again == hestalclient.UpdateInfo(0, first.etag, "Up to date")


@pytest.mark.parametrize(
    "extensionid, data",
    [(None, None), ("ext", None), (None, "payload"), ("ext", "d\u00e4t\u00e4")],
)
def test_a_dispatched_event_gets_the_agents_answer(
    client: hestalclient.Client, extensionid: str, data: str
) -> None:
    status = client.dispatch_event("dispatch", "greeting", "app", extensionid, data)
    # No session of this process polls: the agent queues it for none.
    assert status == hestalclient.Status(0, "Queued for 0 sessions")


def test_an_identity_connection_round_trip(client: hestalclient.Client) -> None:
    for flag in (True, False):
        connected = client.connect("identity", flag)
        assert connected.status == 0 and connected.message is not None
        reference = connected.message
        token = client.fetch_access_token(
            "identity", reference, "client", "s3cret", "user", "service", "scope"
        )
        assert token.status == 0 and token.message
        # The accounts the connection has issued tokens for.
        accounts = client.fetch_accounts("identity", reference, "client")
        assert accounts == hestalclient.Status(0, "user,service")
        assert client.disconnect("identity", reference) == hestalclient.Status(0, "Disconnected")
        # The agent's own refusal is an answer, not a failure.
        gone = client.disconnect("identity", reference)
        assert gone.status != 0 and gone.message == "Unknown reference"
    first = client.set_proxy_credentials("identity", "proxy-user", "proxy-password")
    assert first.status == 0 and first.message is not None
    replaced = client.set_proxy_credentials("identity", "proxy-user", "proxy-password")
    assert replaced == hestalclient.Status(0, "Proxy credentials replaced")


CLIENT_SECRET = "client-secret-5d1f0c"
PROXY_PASSWORD = "proxy-password-8b2e47"


def test_secrets_appear_in_no_repr_line_or_exception(
    client: hestalclient.Client, agent: AgentFolder, capfd: pytest.CaptureFixture[str]
) -> None:
    connected = client.connect("secrets", True)
    assert connected.message is not None
    token = client.fetch_access_token(
        "secrets", connected.message, "client", CLIENT_SECRET, "user", "service", "scope"
    )
    assert token.message
    proxy = client.set_proxy_credentials("secrets", "user", PROXY_PASSWORD)
    client.disconnect("secrets", connected.message)
    shown = [repr(token), str(token), repr(proxy), repr(client)]
    for text in shown:
        assert CLIENT_SECRET not in text and PROXY_PASSWORD not in text
        assert token.message not in text
    assert "message=<hidden>" in repr(token)

    # Failed calls, in a process where no connection can be made (no
    # installation folder is named), with the exception shown every way.
    script = textwrap.dedent(
        f"""
        import traceback, hestalclient
        for call in (
            lambda: hestalclient.fetch_access_token(
                "secrets", "vuq-1", "client", {CLIENT_SECRET!r}, "user", "service", "scope"),
            lambda: hestalclient.set_proxy_credentials("secrets", "user", {PROXY_PASSWORD!r}),
        ):
            try:
                call()
            except hestalclient.HestalError as error:
                print(repr(error), str(error), error.args)
                traceback.print_exc()
            else:
                raise SystemExit("the call did not fail")
        """
    )
    environment = {
        name: value
        for name, value in os.environ.items()
        if name not in ("CommonProgramFiles(x86)", "CommonProgramFiles")
    }
    failed = subprocess.run(
        [sys.executable, "-c", script],
        env=environment,
        capture_output=True,
        text=True,
        timeout=PATIENCE,
    )
    assert failed.returncode == 0, failed.stderr
    assert failed.stdout.count("HestalError") == 2
    assert failed.stderr.count(" : ERROR ") == 2

    captured = capfd.readouterr()
    agent_log = agent.log_file.read_text(errors="replace")
    for text in (failed.stdout, failed.stderr, captured.out, captured.err, agent_log):
        assert CLIENT_SECRET not in text and PROXY_PASSWORD not in text
        assert token.message not in text
