"""Reads the reports that the sample application's page sends once it is hydrated."""

import time

from varnek_support.sample_app import fetch_reports  # noqa: F401


def last_sequence():
    reports = fetch_reports()
    return reports[-1]["sequence"] if reports else 0


def wait_for_report(after_sequence, timeout, still_running=lambda: True, interval=0.1):
    """The first report past after_sequence; None after the timeout or once still_running() is false."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for report in fetch_reports() or []:
            if report["sequence"] > after_sequence:
                return report
        if not still_running():
            return None
        time.sleep(interval)
    return None
