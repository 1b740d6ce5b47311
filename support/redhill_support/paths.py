# SPDX-License-Identifier: MIT
"""Where the tests find the source tree and the build: ctest names both (REDHILL_SOURCE_DIR,
REDHILL_BUILD_DIR); run by hand they are this checkout and its build/ folder."""

import os
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("REDHILL_SOURCE_DIR", Path(__file__).resolve().parents[2]))
BUILD_DIR = Path(os.environ.get("REDHILL_BUILD_DIR", SOURCE_DIR / "build"))
