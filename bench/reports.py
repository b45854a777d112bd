"""Reads the reports that the sample application's page sends once it is hydrated."""

import json
import time
import urllib.error
import urllib.request

REPORTS_URL = "http://127.0.0.1:3000/api/report"


def fetch_reports(timeout=2.0):
    """The reports held by the server, oldest first, or None when the server does not answer."""
    try:
        with urllib.request.urlopen(REPORTS_URL, timeout=timeout) as response:
            return json.load(response)["reports"]
    except (urllib.error.URLError, ConnectionError, TimeoutError, ValueError, KeyError):
        return None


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
