"""The application context as context-dump prints it, built on the context thread.

Environment: VARNEK_CONTEXT_DUMP (the built context-dump), VARNEK_ICON_PNG (icons/32x32.png),
for a cross build VARNEK_CONTEXT_DUMP_RUNNER (the program that runs it, e.g. wine64), and on
Linux VARNEK_REFUSE_THREAD_CREATION (a library whose preloading makes thread creation fail).
"""

import hashlib
import io
import json
import os
import re
import struct
import subprocess
import unittest

from PIL import Image  # python3-pil

RUNNER = os.environ.get("VARNEK_CONTEXT_DUMP_RUNNER", "")
DUMP = [*RUNNER.split(), os.environ.get("VARNEK_CONTEXT_DUMP", "context-dump")]
REFUSE_THREADS = os.environ.get("VARNEK_REFUSE_THREAD_CREATION", "")
ICONS = os.path.dirname(os.environ.get("VARNEK_ICON_PNG", "../../icons/32x32.png"))
TEXT_VARIABLES = ("VARNEK_TEST_DEV_SERVER_URL", "VARNEK_TEST_FRONTEND_LOCATION",
                  "VARNEK_TEST_VERSION", "VARNEK_BACKTRACE")

WINDOW_KEYS = [
    "label", "create", "url", "userAgent", "dragDropEnabled", "center", "x", "y", "width",
    "height", "minWidth", "minHeight", "maxWidth", "maxHeight", "preventOverflow", "resizable",
    "maximizable", "minimizable", "closable", "title", "fullscreen", "focus", "focusable",
    "transparent", "maximized", "visible", "decorations", "alwaysOnBottom", "alwaysOnTop",
    "visibleOnAllWorkspaces", "contentProtected", "skipTaskbar", "windowClassname", "theme",
    "titleBarStyle", "trafficLightPosition", "hiddenTitle", "acceptFirstMouse",
    "tabbingIdentifier", "additionalBrowserArgs", "shadow", "windowEffects", "incognito",
    "parent", "proxyUrl", "zoomHotkeysEnabled", "browserExtensionsEnabled", "useHttpsScheme",
    "devtools", "backgroundColor", "backgroundThrottling", "javascriptDisabled",
    "allowLinkPreview", "disableInputAccessoryView", "dataDirectory", "dataStoreIdentifier",
    "scrollBarStyle",
]
ABSENT_WINDOW_KEYS = {
    "x", "y", "maxWidth", "maxHeight", "preventOverflow", "userAgent", "windowClassname", "theme",
    "trafficLightPosition", "tabbingIdentifier", "additionalBrowserArgs", "windowEffects",
    "parent", "proxyUrl", "devtools", "backgroundColor", "backgroundThrottling", "dataDirectory",
    "dataStoreIdentifier",
}
TRUE_FLAGS = {"create", "center", "dragDropEnabled", "resizable", "maximizable", "minimizable",
              "closable", "focus", "focusable", "visible", "decorations", "shadow",
              "allowLinkPreview"}

GROUPS = ["core", "core:app", "core:event", "core:image", "core:menu", "core:path",
          "core:resources", "core:tray", "core:webview", "core:window", "dialog", "fs", "http",
          "shell"]


def run_dump(*args, **overrides):
    """Runs context-dump with the given texts; the result also carries the process id."""
    env = {k: v for k, v in os.environ.items() if k not in TEXT_VARIABLES}
    env.update(overrides)
    with subprocess.Popen([*DUMP, *args], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE) as process:
        stdout, stderr = process.communicate(timeout=60)
    done = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    done.pid = process.pid
    return done


def decode_png(data):
    """(width, height, 8-bit RGBA pixels) of a PNG."""
    with Image.open(io.BytesIO(data)) as image:
        assert image.format == "PNG" and image.mode == "RGBA", (image.format, image.mode)
        return image.width, image.height, image.tobytes()


def read_icon(name):
    with open(os.path.join(ICONS, name), "rb") as f:
        return f.read()


class ContextDump(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = run_dump()
        assert done.returncode == 0, done.stderr.decode()
        cls.context = json.loads(done.stdout)
        cls.config = cls.context["config"]
        cls.window = cls.config["appSettings"]["windows"][0]

    def test_window_keys_in_order_absent_left_out(self):
        self.assertEqual(len(self.config["appSettings"]["windows"]), 1)
        self.assertEqual(list(self.window), [k for k in WINDOW_KEYS if k not in ABSENT_WINDOW_KEYS])

    def test_window_values(self):
        expected = {"label": "main", "url": {"app": "index.html"}, "title": "Varnek",
                    "width": 1280, "height": 800, "minWidth": 1024, "minHeight": 600,
                    "titleBarStyle": "Visible", "scrollBarStyle": "Default"}
        for key, value in self.window.items():
            with self.subTest(key=key):
                if key in expected:
                    self.assertEqual(value, expected[key])
                else:
                    self.assertIs(value, key in TRUE_FLAGS)

    def test_absent_versus_empty(self):
        security = self.config["appSettings"]["securitySettings"]
        cases = [
            ("app_icon", self.context, False), ("global_api_scripts", self.context, False),
            ("schema", self.config, False), ("mainBinaryName", self.config, False),
            ("trayIconSettings", self.config["appSettings"], False), ("csp", security, False),
            ("devCsp", security, False), ("headers", security, False),
            ("capabilities", security, True), ("pluginSettings", self.config, True),
            ("depends", self.config["bundleSettings"]["linuxSettings"]["rpm"], False),
            ("files", self.config["bundleSettings"]["linuxSettings"]["rpm"], True),
        ]
        for key, record, present in cases:
            with self.subTest(key=key):
                self.assertEqual(key in record, present)
                if present:
                    self.assertEqual(len(record[key]), 0)
        self.assertEqual(security["assetProtocol"], {"enable": False, "scope": []})
        self.assertEqual(security["pattern"], {"use": "brownfield"})
        self.assertIs(self.config["appSettings"]["injectGlobalApi"], False)

    def test_record_texts_and_locations(self):
        self.assertEqual(self.config["productName"], "Varnek")
        self.assertEqual(self.config["version"], "0.1.0")
        self.assertEqual(self.config["identifier"], "com.varnek.app")
        self.assertEqual(self.config["buildSettings"]["devServerUrl"], "http://localhost:3000/")
        self.assertEqual(self.config["buildSettings"]["frontendLocation"], {"url": "c:/varnek-build/varnek-ui"})
        bundle = self.config["bundleSettings"]
        self.assertEqual(bundle["bundleIcons"], ["icons/32x32.png", "icons/128x128.png",
                                          "icons/128x128@2x.png", "icons/icon.icns",
                                          "icons/icon.ico"])
        self.assertEqual(bundle["windowsSettings"]["webViewRuntimeInstall"],
                         {"type": "downloadBootstrapper", "silent": True})
        self.assertEqual(bundle["linuxSettings"]["deb"]["release"], "1")
        self.assertEqual(bundle["macosSettings"]["minimumSystemVersion"], "10.13")
        self.assertEqual(bundle["iosSettings"]["minimumSystemVersion"], "14.0")

    def test_product_info(self):
        info = self.context["product_info"]
        self.assertEqual(info["version"], {"major": 0, "minor": 1, "patch": 0, "pre": [], "build": []})
        self.assertEqual((info["name"], info["authors"], info["package_name"]),
                         ("Varnek", "Varnek", "varnek"))
        self.assertEqual(info["description"], "Varnek \u2013 El sistema operativo para tu negocio")
        self.assertEqual((len(info["description"]), len(info["description"].encode())), (45, 47))

    def test_window_icon_is_the_icon_file(self):
        width, height, pixels = decode_png(read_icon("32x32.png"))
        self.assertEqual(self.context["window_icon"],
                         {"width": 32, "height": 32, "bytes": 4096,
                          "sha256": hashlib.sha256(pixels).hexdigest()})

    def test_authority_grants_nothing(self):
        authority = self.context["permission_authority"]
        self.assertEqual(list(authority["catalogue"]), GROUPS)
        for table in ("granted_commands", "refused_commands", "command_scopes", "global_scopes"):
            self.assertEqual(len(authority[table]), 0, table)
        self.assertIs(authority["has_app_manifest"], False)
        self.assertEqual(self.context["assets"], [])


class IconFiles(unittest.TestCase):
    def test_alpha_is_kept(self):
        # An export that drops the alpha channel turns the window icon into a square.
        alphas = decode_png(read_icon("32x32.png"))[2][3::4]
        self.assertEqual((min(alphas), max(alphas)), (0, 255))

    def test_sizes(self):
        for name, size in [("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)]:
            with self.subTest(name=name):
                self.assertEqual(decode_png(read_icon(name))[:2], (size, size))

    def test_ico_holds_exactly_the_32_pixel_png(self):
        ico = read_icon("icon.ico")
        reserved, kind, count = struct.unpack("<HHH", ico[:6])
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        w, h, _, _, planes, bpp, size, offset = struct.unpack("<BBBBHHII", ico[6:22])
        self.assertEqual((w, h, planes, bpp, offset, offset + size), (32, 32, 1, 32, 22, len(ico)))
        self.assertEqual(ico[offset:], read_icon("32x32.png"))

    def test_icns_entries_are_pngs_of_their_sizes(self):
        icns = read_icon("icon.icns")
        self.assertEqual(icns[:4], b"icns")
        self.assertEqual(struct.unpack(">I", icns[4:8])[0], len(icns))
        pos, sizes = 8, {}
        while pos < len(icns):
            kind, length = icns[pos:pos + 4].decode(), struct.unpack(">I", icns[pos + 4:pos + 8])[0]
            sizes[kind] = decode_png(icns[pos + 8:pos + length])[0]
            pos += length
        self.assertEqual(sizes, {"icp5": 32, "ic11": 32, "icp6": 64, "ic07": 128, "ic08": 256})


class FatalFailures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        texts = run_dump("--texts")
        assert texts.returncode == 0, texts.stderr.decode()
        cls.texts = json.loads(texts.stdout)

    def test_each_parse_failure_ends_the_process_after_its_report(self):
        cases = [
            ({"VARNEK_TEST_DEV_SERVER_URL": "http://[::1"}, re.escape("InvalidIpv6Address")),
            ({"VARNEK_TEST_DEV_SERVER_URL": "http://localhost:99999/"}, re.escape("InvalidPort")),
            ({"VARNEK_TEST_FRONTEND_LOCATION": "varnek-ui"}, re.escape("RelativeUrlWithoutBase")),
            ({"VARNEK_TEST_VERSION": "0.1"}, r'Error\(".+"\)'),
            # The first failing parse is the one reported; the others are not tried.
            ({"VARNEK_TEST_DEV_SERVER_URL": "", "VARNEK_TEST_VERSION": "x"},
             re.escape("RelativeUrlWithoutBase")),
            ({"VARNEK_TEST_FRONTEND_LOCATION": "http://[", "VARNEK_TEST_VERSION": "x"},
             re.escape("InvalidIpv6Address")),
        ]
        for env, debug in cases:
            with self.subTest(env=env):
                done = run_dump(**env)
                self.assertEqual(done.returncode, 101)
                self.assertEqual(done.stdout, b"")
                lines = done.stderr.decode().split("\n")
                self.assertEqual(len(lines), 6, lines)
                self.assertEqual(lines[0], "")
                report = re.fullmatch(r"thread '(.*)' \((\d+)\) panicked at src\\main:106:14:",
                                      lines[1])
                self.assertIsNotNone(report, lines[1])
                self.assertEqual(report.group(1), self.texts["context_thread_name"])
                self.assertEqual(report.group(1), "generated umbral context creation")
                # The context thread is not the main thread, whose id is the process id.
                self.assertNotEqual(int(report.group(2)), done.pid)
                self.assertRegex(lines[2], "^" + re.escape(self.texts["unexpected_error_text"])
                                 + ": " + debug + "$")
                self.assertEqual(lines[3], self.texts["backtrace_hint_text"])
                self.assertEqual(lines[4] + "\n", self.texts["context_failure_text"])
                self.assertEqual(lines[4], "the generated Umbral `Context` panicked during creation")
                self.assertEqual(lines[5], "")

    def test_injected_texts_that_parse_change_the_record(self):
        done = run_dump(VARNEK_TEST_DEV_SERVER_URL="http://127.0.0.1:8080/app",
                        VARNEK_TEST_VERSION="1.2.3-rc.1+build.5")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        context = json.loads(done.stdout)
        self.assertEqual(context["config"]["buildSettings"]["devServerUrl"], "http://127.0.0.1:8080/app")
        self.assertEqual(context["product_info"]["version"],
                         {"major": 1, "minor": 2, "patch": 3, "pre": ["rc", 1], "build": ["build", "5"]})

    @unittest.skipUnless(REFUSE_THREADS and not RUNNER, "needs a native Linux build")
    def test_no_context_thread_is_reported_on_the_main_thread(self):
        # The preloaded library comes before the sanitizer's runtime in the library list.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                      "verify_asan_link_order=0"]))
        done = run_dump(LD_PRELOAD=REFUSE_THREADS, ASAN_OPTIONS=asan)
        self.assertEqual(done.returncode, 101)
        self.assertEqual(done.stdout, b"")
        lines = done.stderr.decode().split("\n")
        self.assertEqual(len(lines), 5, lines)
        # The main thread's identifier is the process id.
        self.assertEqual(lines[:2], ["", f"thread 'main' ({done.pid}) panicked at src\\main:106:14:"])
        self.assertRegex(lines[2], r'^unable to create thread with 8MiB stack: '
                                   r'Os \{ code: 11, kind: \w+, message: ".+" \}$')
        # No context thread ran, so no context failure follows the note.
        self.assertEqual(lines[3:], [self.texts["backtrace_hint_text"], ""])


if __name__ == "__main__":
    unittest.main()
