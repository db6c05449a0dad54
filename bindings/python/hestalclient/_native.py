"""The C interface as ctypes sees it: the records, the callback types, the
prototypes of the sixteen exports, the text rules, and where the library is
looked for.

Every pointer the library hands out is declared ``c_void_p``, never
``c_char_p``: ctypes turns a ``c_char_p`` result into ``bytes`` and drops
the pointer, which can then never be given back to ``FreeBuffer``.
"""

from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
from pathlib import Path
from typing import List, Optional, Tuple

# The variable that names the library to load, before anything else.
LIBRARY_VARIABLE = "HESTALCLIENT_LIBRARY"

if sys.platform == "win32":
    LIBRARY_NAME = "hestalclient.dll"
else:
    LIBRARY_NAME = "libhestalclient.so.1"


class LibraryNotFoundError(OSError):
    """No hestalclient library could be loaded; the message names each place
    tried and why it failed, in the order tried."""

    def __init__(self, tried: List[Tuple[str, str]]) -> None:
        self.tried = tried
        lines = "".join(f"\n  {where}: {why}" for where, why in tried)
        super().__init__(
            f"cannot load the hestalclient library; tried:{lines}\n"
            f"name it with hestalclient.load(path) or the variable {LIBRARY_VARIABLE}"
        )


class StatusData(ctypes.Structure):
    _fields_ = [
        ("status", ctypes.c_int32),
        ("message", ctypes.c_void_p),
        ("error", ctypes.c_int32),
    ]


class EventData(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_void_p),
        ("scope", ctypes.c_int32),
        ("appid", ctypes.c_void_p),
        ("extensionid", ctypes.c_void_p),
        ("data", ctypes.c_void_p),
        ("status", ctypes.c_int32),
        ("message", ctypes.c_void_p),
        ("reserved", ctypes.c_void_p),
    ]


class UpdateExtensionsData(ctypes.Structure):
    _fields_ = [
        ("etag", ctypes.c_void_p),
        ("status", ctypes.c_int32),
        ("message", ctypes.c_void_p),
    ]


# (serviceId, asyncToken, response): the library's strings, valid during the
# call only.
AsyncCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)
# (handler, event): the record is the library's, its strings the callee's.
EventCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(EventData))


class EventHandler(ctypes.Structure):
    _fields_ = [("callback", EventCallback), ("handler", ctypes.c_void_p)]


_TEXT = ctypes.c_char_p
# name: (result type, argument types)
_PROTOTYPES = {
    "Invoke": (ctypes.c_void_p, [_TEXT, _TEXT, _TEXT]),
    "InvokeAsync": (ctypes.c_void_p, [AsyncCallback, _TEXT, _TEXT, _TEXT]),
    "FreeBuffer": (None, [ctypes.c_void_p]),
    "Terminate": (None, []),
    "Terminate2": (None, []),
    "RegisterForEvents": (
        None,
        [_TEXT, ctypes.POINTER(EventHandler), ctypes.POINTER(StatusData)],
    ),
    "DispatchEvent": (None, [_TEXT, ctypes.POINTER(EventData), ctypes.POINTER(StatusData)]),
    "CheckForUpdates": (None, [_TEXT, _TEXT, _TEXT, ctypes.POINTER(UpdateExtensionsData)]),
    "VUQConnect": (StatusData, [_TEXT, ctypes.c_bool]),
    "VUQDisconnect": (StatusData, [_TEXT, _TEXT]),
    "VUQFetchAccessToken": (StatusData, [_TEXT] * 7),
    "VUQFetchAccounts": (StatusData, [_TEXT] * 3),
    "VUQSetProxyCredentials": (StatusData, [_TEXT] * 3),
    "FreeEventData": (None, [ctypes.POINTER(EventData)]),
    "FreeStatusData": (None, [ctypes.POINTER(StatusData)]),
    "FreeUpdateExtensionsData": (None, [ctypes.POINTER(UpdateExtensionsData)]),
}


def declare(library: ctypes.CDLL) -> None:
    """Gives each export of library its C prototype."""
    for name, (result, arguments) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments


def encode(text: str, name: str) -> bytes:
    """text as the library reads it: UTF-8, a lone surrogate (as
    surrogateescape makes) as its three-byte form, which the library takes as
    that UTF-16 unit, and U+0000 as C0 80, so that it does not end the C
    string."""
    if not isinstance(text, str):
        raise TypeError(f"{name} must be a str, not {type(text).__name__}")
    return text.encode("utf-8", "surrogatepass").replace(b"\0", b"\xc0\x80")


def decode(pointer: Optional[int]) -> Optional[str]:
    """A copy of the library's NUL-terminated UTF-8 text at pointer; None for
    NULL. A lone UTF-16 unit from the agent comes as a lone surrogate."""
    if not pointer:
        return None
    return ctypes.string_at(pointer).decode("utf-8", "surrogatepass")


def _installed_beside() -> List[Path]:
    """The library where an installation of this package into a prefix puts
    it: <prefix>/lib (and its multiarch folder), or <prefix>/bin on Windows,
    for a package in <prefix>/lib/pythonX.Y/site-packages or
    <prefix>/Lib/site-packages."""
    package = Path(__file__).resolve().parent
    site = package.parent
    if site.name not in ("site-packages", "dist-packages"):
        return []
    if sys.platform == "win32":
        return [site.parent.parent / "bin" / LIBRARY_NAME]
    prefix = site.parent.parent.parent
    found = [prefix / "lib" / LIBRARY_NAME]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        found.append(prefix / "lib" / str(multiarch) / LIBRARY_NAME)
    return found


def open_library(path: Optional[str]) -> Tuple[ctypes.CDLL, str]:
    """The library at path; else the one the variable names; else the one
    beside the package's prefix or, failing that, the one the system's
    loader finds. Returns it and the name it was loaded by; raises
    LibraryNotFoundError."""
    tried: List[Tuple[str, str]] = []

    def attempt(name: str, where: str) -> Optional[ctypes.CDLL]:
        try:
            return ctypes.CDLL(name)
        except OSError as error:
            tried.append((where, str(error) or type(error).__name__))
            return None

    candidates: List[Tuple[str, str]] = []
    named = os.environ.get(LIBRARY_VARIABLE)
    if path is not None:
        candidates.append((os.fspath(path), os.fspath(path)))
    elif named:
        # A library named is the one wanted: no other stands in for it.
        candidates.append((named, f"{LIBRARY_VARIABLE}={named}"))
    else:
        for beside in _installed_beside():
            if beside.exists():
                candidates.append((str(beside), str(beside)))
            else:
                tried.append((str(beside), "no such file"))
        candidates.append((LIBRARY_NAME, f"{LIBRARY_NAME} (the system's loader)"))
    for name, where in candidates:
        library = attempt(name, where)
        if library is not None:
            return library, name
    raise LibraryNotFoundError(tried)
