"""hestalclient for Python: the C interface of the hestalclient library
(``hestalclient.h``) through ctypes, with what a ctypes binding would
otherwise have to get right by hand taken care of.

    import hestalclient
    print(hestalclient.invoke("echo", "upper", "hello, agent"))
    status = hestalclient.dispatch_event("demo", "greeting", "demo-app", data="hi")
    hestalclient.terminate2()
    hestalclient.terminate()

The module-level functions are those of the ``Client`` that ``load()``
returned first, or of ``load()`` made on first use. ``hestalclient.h`` says
what each C call sends, how long it may wait (the calls that may start the
agent wait on the calling thread) and how it fails.

Memory. What the library hands out is copied into Python objects and given
back at once with its free call (``FreeBuffer``, ``FreeStatusData``,
``FreeEventData``, ``FreeUpdateExtensionsData``); records are zeroed before
each call. Nothing here needs freeing.

Failures. A call whose C function returns its failure value raises
``HestalError``. Its reason is in the one ERROR line the library writes to
standard error; the exception does not repeat it, nor any argument.

Text. Every str goes in as UTF-8 and comes out decoded from UTF-8. U+0000
is sent as C0 80, which the library takes as U+0000 (a response holding
U+0000 comes back cut there, since the library writes it as one NUL byte);
a lone surrogate (as ``surrogateescape`` makes) is sent in its three-byte
form, which the library takes as that UTF-16 unit, and a lone UTF-16 unit
from the agent comes back as a lone surrogate. No str makes the ill-formed
input the library refuses.

Threads. Any call may come from any thread, several at once; the C calls
run without the GIL. Callbacks run on the library's threads, never on the
caller's: an ``invoke_async`` future is resolved, and its done-callbacks
added before then run, on the thread the library started for that call
("QOR-InvocationHandler-<pid>"); a ``register_for_events`` callback runs on
the registration's event thread ("QOR-RegisterForEventsRequest-<pid>"), one
event at a time, in the order the agent sent them. A callback may call any
function here. An exception it raises does not reach the library: it is
reported through ``sys.unraisablehook`` ("Exception ignored on calling
ctypes callback function: <the registration's callback>") and the event
thread goes on with the next event.

Lifetime. The library is never unloaded. ``terminate2()`` is final for the
process: the control calls (events, dispatch, update checks, identity)
fail from then on, and loading the library again does not start them
afresh, since it stays loaded. ``terminate()`` is not final. At exit the
package calls ``Terminate2`` when it registered for events, and ``Terminate``
when an ``invoke_async`` is still waiting, and waits for that callback, so
that no library thread calls into an interpreter that is going away.

Secrets. ``fetch_access_token`` and ``set_proxy_credentials`` take the
client secret and the proxy password as arguments and keep them nowhere;
the access token in the ``Status`` of ``fetch_access_token`` is left out of
its ``repr``.
"""

from __future__ import annotations

import atexit
import ctypes
import functools
import inspect
import os
import queue
import threading
from concurrent.futures import Future
from dataclasses import dataclass, field
from html import unescape
from typing import Callable, Concatenate, Dict, Iterator, List, Optional, ParamSpec, TypeVar, Union

from hestalclient import _native
from hestalclient._native import LIBRARY_NAME, LIBRARY_VARIABLE, LibraryNotFoundError

__version__ = "1.0.0"

__all__ = [
    "LIBRARY_NAME",
    "LIBRARY_VARIABLE",
    "Client",
    "Event",
    "EventStream",
    "HestalError",
    "InvokeFuture",
    "LibraryNotFoundError",
    "Status",
    "UpdateInfo",
    "check_for_updates",
    "connect",
    "disconnect",
    "dispatch_event",
    "events",
    "fetch_access_token",
    "fetch_accounts",
    "invoke",
    "invoke_async",
    "load",
    "register_for_events",
    "set_proxy_credentials",
    "terminate",
    "terminate2",
]


class HestalError(Exception):
    """A call of the library failed. ``call`` is the C function's name;
    ``reason`` the reason when the library handed one to the host (the error
    envelope of an ``invoke_async``), else None: then the library's ERROR
    line on standard error is the only report of it."""

    def __init__(self, call: str, reason: Optional[str] = None) -> None:
        self.call = call
        self.reason = reason
        if reason is None:
            text = f"{call} failed; the library's ERROR line on standard error says why"
        else:
            text = f"{call} failed: {reason}"
        super().__init__(text)


@dataclass(frozen=True, repr=False)
class Status:
    """The agent's answer to an identity call or a dispatched event: its
    "status" and its "message" (None when it sent none). A message that is a
    secret (an access token) is left out of the repr."""

    status: int
    message: Optional[str]
    message_is_secret: bool = field(default=False, compare=False)

    def __repr__(self) -> str:
        message = "<hidden>" if self.message_is_secret else repr(self.message)
        return f"Status(status={self.status!r}, message={message})"


@dataclass(frozen=True)
class UpdateInfo:
    """The agent's answer to an update check: "status", "etag" and "message",
    each None when it sent none."""

    status: int
    etag: Optional[str]
    message: Optional[str]


@dataclass(frozen=True)
class Event:
    """One event delivered to a registration. ``poll_status`` and
    ``poll_message`` are the "status" and "message" of the poll answer that
    carried it."""

    type: Optional[str]
    appid: Optional[str]
    extension_id: Optional[str]
    data: Optional[str]
    poll_status: int
    poll_message: Optional[str]


class InvokeFuture(Future[str]):
    """The outcome of one ``invoke_async``: the response, or ``HestalError``
    with the reason the library gave. ``token`` is the call's token."""

    token: str


# The response of an InvokeAsync that failed, or that had no response.
_ENVELOPE_HEAD = (
    '<?xml version="1.0" encoding="UTF-8"?><genericResponse status="error"> <message>'
)
_ENVELOPE_TAIL = "</message></genericResponse>"


def _envelope_reason(response: str) -> Optional[str]:
    """The reason in an error envelope, or None for any other response."""
    if response.startswith(_ENVELOPE_HEAD) and response.endswith(_ENVELOPE_TAIL):
        return unescape(response[len(_ENVELOPE_HEAD) : -len(_ENVELOPE_TAIL)])
    return None


EventFunction = Callable[[Event], None]
_P = ParamSpec("_P")
_R = TypeVar("_R")


class _Registration:
    """What one registration's event thread reaches: the host's function,
    until Terminate2 or the stream's close. The library keeps calling the
    C callback of a registration after Terminate2 for the rest of a poll, so
    the Client keeps every registration, C callback included, for good."""

    def __init__(self, library: ctypes.CDLL, service: str, function: EventFunction) -> None:
        self._library = library
        # What reports of an exception the function raised name.
        self._description = f"<hestalclient event callback {function!r} for {service!r}>"
        # Set to None once, by terminate2 or the stream's close, while the
        # event thread reads it: one attribute store, whole under the GIL.
        self.function: Optional[EventFunction] = function
        self.c_callback = _native.EventCallback(self)

    def __call__(self, handler: Optional[int], record: ctypes._Pointer[_native.EventData]) -> None:
        # The strings are ours: copy them and give them back before anything
        # else can fail.
        fields = record.contents
        try:
            event = Event(
                type=_native.decode(fields.type),
                appid=_native.decode(fields.appid),
                extension_id=_native.decode(fields.extensionid),
                data=_native.decode(fields.data),
                poll_status=fields.status,
                poll_message=_native.decode(fields.message),
            )
        finally:
            self._library.FreeEventData(record)
        function = self.function
        if function is not None:
            function(event)

    def __repr__(self) -> str:
        return self._description


class EventStream(Iterator[Event]):
    """The events of one registration as an iterator (``Client.events``).
    ``next`` waits for the next event, at most ``timeout`` seconds when one
    was given, and the iteration ends when none comes in that time, after
    ``close`` and after ``terminate2``. ``close`` (and leaving a ``with``
    block) drops the events that come later; the registration itself lasts
    until ``terminate2``."""

    _END = object()

    def __init__(self, timeout: Optional[float]) -> None:
        self._timeout = timeout
        self._queue: queue.Queue[object] = queue.Queue()
        self._registration: Optional[_Registration] = None
        self._ended = False

    def _deliver(self, event: Event) -> None:
        self._queue.put(event)

    def _end(self) -> None:
        self._queue.put(EventStream._END)

    def close(self) -> None:
        if self._registration is not None:
            self._registration.function = None
        self._end()

    def __next__(self) -> Event:
        if self._ended:
            raise StopIteration
        try:
            item = self._queue.get(timeout=self._timeout)
        except queue.Empty:
            item = EventStream._END
        if isinstance(item, Event):
            return item
        self._ended = True
        raise StopIteration

    def __enter__(self) -> EventStream:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()


class Client:
    """One loaded hestalclient library and the calls on it (``load``)."""

    def __init__(self, library: ctypes.CDLL, path: str) -> None:
        _native.declare(library)
        self._library = library
        self.path = path
        # Held across InvokeAsync, so that a response that comes before it
        # has returned waits until its future is filed under its token.
        self._pending_lock = threading.Condition()
        # Guarded by _pending_lock.
        self._pending: Dict[str, InvokeFuture] = {}
        # The AsyncCallback of every InvokeAsync, for the life of the process.
        self._async_callback = _native.AsyncCallback(self._on_response)
        self._registrations_lock = threading.Lock()
        # Guarded by _registrations_lock; never emptied (see _Registration).
        self._registrations: List[_Registration] = []
        # Guarded by _registrations_lock.
        self._streams: List[EventStream] = []
        atexit.register(self._at_exit)

    def __repr__(self) -> str:
        return f"<hestalclient.Client of {self.path!r}>"

    # ---- Invocation, on the main pipe ----

    def invoke(self, service: str, function: str, request: str) -> str:
        """Runs function of the agent's service with the request text and
        returns the response; may start the agent first. Raises HestalError
        when the call failed, and also when the answer held no response
        (without an ERROR line then)."""
        pointer = self._library.Invoke(
            _native.encode(service, "service"),
            _native.encode(function, "function"),
            _native.encode(request, "request"),
        )
        if not pointer:
            raise HestalError("Invoke")
        return self._take_buffer(pointer)

    def invoke_async(self, service: str, function: str, request: str) -> InvokeFuture:
        """``invoke`` on a thread of the library's; returns at once. The
        future gets the response, or HestalError with the reason of the
        library's error envelope (no agent, a remote error, ``terminate``
        cutting the call, an answer without a response). Raises HestalError
        when the call failed before its thread started. The future cannot be
        cancelled."""
        arguments = (
            _native.encode(service, "service"),
            _native.encode(function, "function"),
            _native.encode(request, "request"),
        )
        future = InvokeFuture()
        future.set_running_or_notify_cancel()
        with self._pending_lock:
            pointer = self._library.InvokeAsync(self._async_callback, *arguments)
            if not pointer:
                raise HestalError("InvokeAsync")
            future.token = self._take_buffer(pointer)
            self._pending[future.token] = future
        return future

    def _on_response(
        self, service: Optional[int], token: Optional[int], response: Optional[int]
    ) -> None:
        key = _native.decode(token) or ""
        text = _native.decode(response) or ""
        with self._pending_lock:
            future = self._pending[key]
        reason = _envelope_reason(text)
        try:
            if reason is None:
                future.set_result(text)
            else:
                future.set_exception(HestalError("InvokeAsync", reason))
        finally:
            # Only now, once the future's done-callbacks have returned, may
            # the exit handler count the call as over.
            with self._pending_lock:
                del self._pending[key]
                self._pending_lock.notify_all()

    def terminate(self) -> None:
        """Closes the main pipe's connections and cuts the calls on them
        (their ``invoke`` raises, their future gets HestalError). Not final:
        the next invocation connects again, starting the agent if need be."""
        self._library.Terminate()

    # ---- Events and updates, on the control pipe ----

    def register_for_events(self, service: str, callback: EventFunction) -> None:
        """Starts an event thread that polls the agent for the events of
        service and calls callback with each, on that thread, until
        ``terminate2``; returns once the thread has started. The registration
        is live once its first poll has reached the agent: an event
        dispatched before that may not come. Several registrations of one
        process poll as one session, whose events each reach one of them.
        Raises HestalError when no thread started."""
        self._register(service, _Registration(self._library, service, callback))

    def events(self, service: str, timeout: Optional[float] = None) -> EventStream:
        """Registers for the events of service (as ``register_for_events``)
        and returns them as an iterator; see EventStream."""
        stream = EventStream(timeout)
        registration = _Registration(self._library, service, stream._deliver)
        stream._registration = registration
        self._register(service, registration, stream)
        return stream

    def _register(
        self, service: str, registration: _Registration, stream: Optional[EventStream] = None
    ) -> None:
        encoded = _native.encode(service, "service")
        # Any non-NULL handler does: each registration has a C callback of
        # its own.
        handler = _native.EventHandler(registration.c_callback, 1)
        status = _native.StatusData()
        with self._registrations_lock:
            self._library.RegisterForEvents(encoded, ctypes.byref(handler), ctypes.byref(status))
            failed = status.error != 0
            self._library.FreeStatusData(ctypes.byref(status))
            if failed:
                raise HestalError("RegisterForEvents")
            self._registrations.append(registration)
            if stream is not None:
                self._streams.append(stream)

    def dispatch_event(
        self,
        service: str,
        type: str,
        appid: str,
        extensionid: Optional[str] = None,
        data: Optional[str] = None,
    ) -> Status:
        """Sends one event to the agent and returns its answer; may start the
        agent first. extensionid and data are left out when None. The
        reference agent answers "Queued for N sessions". Raises HestalError
        when the call failed."""
        texts = [
            _native.encode(type, "type"),
            _native.encode(appid, "appid"),
            None if extensionid is None else _native.encode(extensionid, "extensionid"),
            None if data is None else _native.encode(data, "data"),
        ]
        # The library only reads these, during the call.
        buffers = [None if text is None else ctypes.create_string_buffer(text) for text in texts]
        addresses = [None if buffer is None else ctypes.addressof(buffer) for buffer in buffers]
        event = _native.EventData(
            type=addresses[0], appid=addresses[1], extensionid=addresses[2], data=addresses[3]
        )
        status = _native.StatusData()
        self._library.DispatchEvent(
            _native.encode(service, "service"), ctypes.byref(event), ctypes.byref(status)
        )
        return self._take_status("DispatchEvent", status)

    def check_for_updates(self, service: str, url: str, etag: str) -> UpdateInfo:
        """Asks the agent for update information about url, for the etag
        the host has; may start the agent first. Raises HestalError for the
        library's failure value, status 1 with neither etag nor message (an
        agent's own answer of exactly that reads the same)."""
        result = _native.UpdateExtensionsData()
        self._library.CheckForUpdates(
            _native.encode(service, "service"),
            _native.encode(url, "url"),
            _native.encode(etag, "etag"),
            ctypes.byref(result),
        )
        info = UpdateInfo(
            status=result.status,
            etag=_native.decode(result.etag),
            message=_native.decode(result.message),
        )
        self._library.FreeUpdateExtensionsData(ctypes.byref(result))
        if info == UpdateInfo(1, None, None):
            raise HestalError("CheckForUpdates")
        return info

    def terminate2(self) -> None:
        """Ends the control pipe's service for good (see Lifetime in the
        module's documentation): stops the event thread of the last
        registration and waits for it; later control calls raise
        HestalError. Callbacks registered here are let go once it has
        returned, and the event streams end."""
        self._library.Terminate2()
        with self._registrations_lock:
            for registration in self._registrations:
                registration.function = None
            for stream in self._streams:
                stream._end()

    # ---- Identity, on the control pipe ----

    def connect(self, service: str, flag: bool) -> Status:
        """Opens an identity connection; the reference agent answers with its
        reference in the message."""
        return self._take_status(
            "VUQConnect",
            self._library.VUQConnect(_native.encode(service, "service"), bool(flag)),
        )

    def disconnect(self, service: str, vuq_ref: str) -> Status:
        """Closes the identity connection vuq_ref."""
        return self._take_status(
            "VUQDisconnect",
            self._library.VUQDisconnect(
                _native.encode(service, "service"), _native.encode(vuq_ref, "vuq_ref")
            ),
        )

    def fetch_access_token(
        self,
        service: str,
        vuq_ref: str,
        client_id: str,
        client_secret: str,
        user_account_guid: str,
        service_account_guid: str,
        vuq_scope: str,
    ) -> Status:
        """Asks for an access token; the reference agent answers with it in
        the message, which the Status leaves out of its repr. client_secret
        is passed on and kept nowhere."""
        record = self._library.VUQFetchAccessToken(
            _native.encode(service, "service"),
            _native.encode(vuq_ref, "vuq_ref"),
            _native.encode(client_id, "client_id"),
            _native.encode(client_secret, "client_secret"),
            _native.encode(user_account_guid, "user_account_guid"),
            _native.encode(service_account_guid, "service_account_guid"),
            _native.encode(vuq_scope, "vuq_scope"),
        )
        return self._take_status("VUQFetchAccessToken", record, secret=True)

    def fetch_accounts(self, service: str, vuq_ref: str, client_id: str) -> Status:
        """Asks for the accounts of the identity connection vuq_ref."""
        return self._take_status(
            "VUQFetchAccounts",
            self._library.VUQFetchAccounts(
                _native.encode(service, "service"),
                _native.encode(vuq_ref, "vuq_ref"),
                _native.encode(client_id, "client_id"),
            ),
        )

    def set_proxy_credentials(self, service: str, user_name: str, password: str) -> Status:
        """Hands the agent the proxy's credentials; password is passed on
        and kept nowhere."""
        return self._take_status(
            "VUQSetProxyCredentials",
            self._library.VUQSetProxyCredentials(
                _native.encode(service, "service"),
                _native.encode(user_name, "user_name"),
                _native.encode(password, "password"),
            ),
        )

    # ---- What the library hands out ----

    def _take_buffer(self, pointer: int) -> str:
        """A copy of the string at pointer, which goes back to the library."""
        try:
            return _native.decode(pointer) or ""
        finally:
            self._library.FreeBuffer(pointer)

    def _take_status(self, call: str, record: _native.StatusData, secret: bool = False) -> Status:
        """The Status in record, whose message goes back to the library;
        HestalError when the call failed."""
        status = Status(record.status, _native.decode(record.message), secret)
        failed = record.error != 0
        self._library.FreeStatusData(ctypes.byref(record))
        if failed:
            raise HestalError(call)
        return status

    def _at_exit(self) -> None:
        """Leaves no library thread that could call into the interpreter
        while it goes away (see Lifetime)."""
        with self._registrations_lock:
            registered = bool(self._registrations)
        if registered:
            self.terminate2()
        with self._pending_lock:
            waiting = bool(self._pending)
        if waiting:
            # Cuts the calls; each callback then comes at once.
            self._library.Terminate()
            with self._pending_lock:
                self._pending_lock.wait_for(lambda: not self._pending)


_clients_lock = threading.Lock()
# Guarded by _clients_lock: by the name each was loaded by, and the first.
_clients: Dict[str, Client] = {}
_first: Optional[Client] = None


def load(path: Optional[Union[str, "os.PathLike[str]"]] = None) -> Client:
    """The library at path, or else the one the variable HESTALCLIENT_LIBRARY
    names, or else the one installed beside this package's prefix
    (<prefix>/lib, or <prefix>\\bin on Windows), or else the one the system's
    loader finds (libhestalclient.so.1, hestalclient.dll). Loading the same
    name again gives the same Client. Raises LibraryNotFoundError, which
    names what was tried."""
    global _first
    library, name = _native.open_library(None if path is None else os.fspath(path))
    with _clients_lock:
        client = _clients.get(name)
        if client is None:
            client = _clients[name] = Client(library, name)
        if _first is None:
            _first = client
        return client


def _default() -> Client:
    with _clients_lock:
        if _first is not None:
            return _first
    return load()


def _of_first(method: Callable[Concatenate[Client, _P], _R]) -> Callable[_P, _R]:
    """method as a function of the module, on the first loaded library,
    with the method's name, documentation and signature less self."""

    @functools.wraps(method)
    def call(*args: _P.args, **kwargs: _P.kwargs) -> _R:
        return method(_default(), *args, **kwargs)

    call.__qualname__ = method.__name__
    signature = inspect.signature(method)
    setattr(
        call,
        "__signature__",
        signature.replace(parameters=list(signature.parameters.values())[1:]),
    )
    return call


invoke = _of_first(Client.invoke)
invoke_async = _of_first(Client.invoke_async)
terminate = _of_first(Client.terminate)
terminate2 = _of_first(Client.terminate2)
register_for_events = _of_first(Client.register_for_events)
events = _of_first(Client.events)
dispatch_event = _of_first(Client.dispatch_event)
check_for_updates = _of_first(Client.check_for_updates)
connect = _of_first(Client.connect)
disconnect = _of_first(Client.disconnect)
fetch_access_token = _of_first(Client.fetch_access_token)
fetch_accounts = _of_first(Client.fetch_accounts)
set_proxy_credentials = _of_first(Client.set_proxy_credentials)
