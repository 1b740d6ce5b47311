# SPDX-License-Identifier: MIT
"""The licences as the machine-readable copyright file gives them: every file of the tree is
named by a Files paragraph whose licence has its text, the song and images under CC BY 4.0 and
the code under MIT, as LICENSE says."""

import fnmatch
import subprocess

import pytest

from redhill_support.paths import SOURCE_DIR

COPYRIGHT = SOURCE_DIR / "packaging" / "debian" / "copyright"


def paragraphs(text):
    """The deb822 paragraphs as {field: value}; a continuation line joins its field's value."""
    found = []
    for block in text.split("\n\n"):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")):
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        if fields:
            found.append(fields)
    return found


def files_licence(files_paragraphs, path):
    """The licence of the last Files paragraph matching `path` (in the format, `*` crosses `/`)."""
    licence = None
    for fields in files_paragraphs:
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in fields["Files"].split()):
            licence = fields["License"].splitlines()[0]
    return licence


@pytest.fixture(scope="module")
def copyright_file():
    header, *rest = paragraphs(COPYRIGHT.read_text())
    assert header["Format"] == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    return [fields for fields in rest if "Files" in fields], [fields for fields in rest if "Files" not in fields]


def tracked_files():
    output = subprocess.run(["git", "ls-files", "-z"], cwd=SOURCE_DIR, capture_output=True, check=True).stdout
    return [name for name in output.decode().split("\0") if name]


def test_every_licence_named_has_its_text(copyright_file):
    files_paragraphs, licence_paragraphs = copyright_file
    texts = {fields["License"].splitlines()[0]: fields["License"] for fields in licence_paragraphs}
    assert {fields["License"] for fields in files_paragraphs} <= set(texts)
    assert "Permission is hereby granted, free of charge" in texts["MIT"]
    assert "https://creativecommons.org/licenses/by/4.0/" in texts["CC-BY-4.0"]


@pytest.mark.parametrize("path, licence", [
    ("data/plinkplon.xm", "CC-BY-4.0"), ("data/tame.png", "CC-BY-4.0"), ("data/gabber.png", "CC-BY-4.0"),
    ("data/font_12x12.png", "CC-BY-4.0"), ("font_14x16.png", "CC-BY-4.0"),
    ("tools/make_song.py", "MIT"), ("demo/main.cpp", "MIT"), ("sound/tracksound/include/tracksound.h", "MIT"),
])
def test_song_and_images_are_cc_by_and_code_mit(copyright_file, path, licence):
    assert files_licence(copyright_file[0], path) == licence


def test_every_file_of_the_tree_has_a_licence(copyright_file):
    if not (SOURCE_DIR / ".git").exists():
        pytest.skip("not a git checkout")
    assert not [path for path in tracked_files() if files_licence(copyright_file[0], path) is None]


def test_license_file_names_both_licences():
    text = (SOURCE_DIR / "LICENSE").read_text()
    assert "MIT License" in text and "Copyright (c) 2026 The Redhill developers" in text
    assert "data/" in text and "CC BY 4.0" in text and "https://creativecommons.org/licenses/by/4.0/" in text
