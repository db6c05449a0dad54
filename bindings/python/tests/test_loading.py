"""Finding and loading the library."""

from __future__ import annotations

import importlib.metadata
import os
from pathlib import Path

import pytest

import hestalclient


def test_a_missing_library_is_named_with_what_was_tried(tmp_path: Path) -> None:
    missing = tmp_path / "libhestalclient-missing.so"
    with pytest.raises(hestalclient.LibraryNotFoundError) as raised:
        hestalclient.load(missing)
    assert isinstance(raised.value, OSError)
    assert [where for where, _ in raised.value.tried] == [str(missing)]
    assert str(missing) in str(raised.value)
    assert "HESTALCLIENT_LIBRARY" in str(raised.value)


def test_the_variable_names_the_library_and_nothing_stands_in_for_it(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch
) -> None:
    missing = str(tmp_path / "nowhere.so")
    monkeypatch.setenv("HESTALCLIENT_LIBRARY", missing)
    with pytest.raises(hestalclient.LibraryNotFoundError) as raised:
        hestalclient.load()
    assert [where for where, _ in raised.value.tried] == [f"HESTALCLIENT_LIBRARY={missing}"]


def test_without_the_variable_the_system_loader_is_tried_last(
    monkeypatch: pytest.MonkeyPatch,
) -> None:
    monkeypatch.delenv("HESTALCLIENT_LIBRARY")
    try:
        loaded = hestalclient.load()
    except hestalclient.LibraryNotFoundError as error:
        last, _ = error.tried[-1]
        assert last == f"{hestalclient.LIBRARY_NAME} (the system's loader)"
    else:
        # Installed where the package's prefix or the loader finds it.
        assert loaded.path.endswith(hestalclient.LIBRARY_NAME)


def test_loading_again_gives_the_same_client(client: hestalclient.Client) -> None:
    assert hestalclient.load() is client
    assert hestalclient.load(client.path) is client
    assert repr(client) == f"<hestalclient.Client of {client.path!r}>"


def test_the_package_tested_is_the_one_installed() -> None:
    expected = os.environ.get("HESTALCLIENT_TEST_VERSION")
    if expected is None:
        pytest.skip("run from the source tree")
    assert hestalclient.__version__ == expected
    assert importlib.metadata.version("hestalclient") == expected
    assert "site-packages" in Path(hestalclient.__file__).parts
