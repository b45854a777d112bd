"""What the runs of the sample Next.js application read from its server on port 3000: the
reports that its page sends once it is hydrated, and whether the port is taken."""

import json
import socket
import urllib.error
import urllib.request

SERVER_PORT = 3000
REPORTS_URL = f"http://127.0.0.1:{SERVER_PORT}/api/report"


def fetch_reports(timeout=2.0):
    """The reports held by the server, oldest first, or None when the server does not answer."""
    try:
        with urllib.request.urlopen(REPORTS_URL, timeout=timeout) as response:
            return json.load(response)["reports"]
    except (urllib.error.URLError, ConnectionError, TimeoutError, ValueError, KeyError):
        return None


def port_taken(port=SERVER_PORT):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0
