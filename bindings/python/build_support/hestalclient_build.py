"""The package's build backend (PEP 517 and PEP 660), kept in the tree so
that pip builds the package with nothing to download: the package is pure
Python, so a wheel is its files, their record and two metadata files.

    pip install ./bindings/python       # a wheel, installed
    pip install -e ./bindings/python    # a path to the sources, installed
"""

from __future__ import annotations

import base64
import hashlib
import re
import tomllib
import zipfile
from pathlib import Path
from typing import Any, Dict, List, Optional, Tuple

ROOT = Path(__file__).resolve().parent.parent
PACKAGE = "hestalclient"


def _metadata() -> Tuple[str, str, str]:
    """The distribution's name, its version (the package's __version__) and
    its METADATA text."""
    project = tomllib.loads((ROOT / "pyproject.toml").read_text(encoding="utf-8"))["project"]
    source = (ROOT / PACKAGE / "__init__.py").read_text(encoding="utf-8")
    found = re.search(r'^__version__ = "([^"]+)"$', source, re.MULTILINE)
    if found is None:
        raise RuntimeError(f"{PACKAGE}/__init__.py sets no __version__")
    version = found.group(1)
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {version}",
        f"Summary: {project['description']}",
        f"Requires-Python: {project['requires-python']}",
    ]
    return project["name"], version, "\n".join(lines) + "\n"


def _wheel(directory: str, files: List[Tuple[str, bytes]]) -> str:
    """A py3-none-any wheel in directory of files (archive name, content)
    and the metadata; returns its file name."""
    name, version, metadata = _metadata()
    dist_info = f"{name}-{version}.dist-info"
    files = files + [
        (f"{dist_info}/METADATA", metadata.encode()),
        (
            f"{dist_info}/WHEEL",
            b"Wheel-Version: 1.0\nGenerator: hestalclient_build\n"
            b"Root-Is-Purelib: true\nTag: py3-none-any\n",
        ),
    ]
    record = []
    for archived, content in files:
        digest = base64.urlsafe_b64encode(hashlib.sha256(content).digest()).rstrip(b"=")
        record.append(f"{archived},sha256={digest.decode()},{len(content)}")
    record.append(f"{dist_info}/RECORD,,")
    files.append((f"{dist_info}/RECORD", ("\n".join(record) + "\n").encode()))
    wheel_name = f"{name}-{version}-py3-none-any.whl"
    with zipfile.ZipFile(Path(directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for archived, content in files:
            wheel.writestr(archived, content)
    return wheel_name


def build_wheel(
    wheel_directory: str,
    config_settings: Optional[Dict[str, Any]] = None,
    metadata_directory: Optional[str] = None,
) -> str:
    sources = sorted(
        path
        for path in (ROOT / PACKAGE).rglob("*")
        if path.is_file() and path.suffix in (".py", ".typed")
    )
    return _wheel(
        wheel_directory,
        [(path.relative_to(ROOT).as_posix(), path.read_bytes()) for path in sources],
    )


def build_editable(
    wheel_directory: str,
    config_settings: Optional[Dict[str, Any]] = None,
    metadata_directory: Optional[str] = None,
) -> str:
    return _wheel(wheel_directory, [(f"{PACKAGE}.pth", f"{ROOT}\n".encode())])
