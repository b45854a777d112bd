"""What a test needs of the machine. Missing, it fails the run where every step has to run (CI=true,
or VARNEK_REQUIRE_ALL=1 as scripts/test.sh sets), and is a skip that names it otherwise."""

import os
import unittest


def required():
    return os.environ.get("CI") == "true" or os.environ.get("VARNEK_REQUIRE_ALL") == "1"


def require(present, what):
    """Returns unless present is false; then fails or skips, naming what is missing."""
    if present:
        return
    if required():
        raise AssertionError(f"missing prerequisite: {what}")
    raise unittest.SkipTest(f"{what} is missing")
