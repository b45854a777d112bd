"""What the Windows executable carries in its PE image: the windowed subsystem, a 1 MiB
main-thread stack reserve, the resources (version block, manifest, one 32x32 icon) and the
installer-kind marker in a section of its own. Read with a small PE reader of the test's own.

Environment: VARNEK_WINDOWS_BUILD (the cross build folder, required).
"""

import os
import pathlib
import struct
import unittest

from varnek_support import prerequisite

BUILD = pathlib.Path(os.environ.get("VARNEK_WINDOWS_BUILD", ""))
LAUNCHER = BUILD / "src" / "varnek.exe"

SUBSYSTEM_WINDOWS_GUI = 2
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class PeImage:
    def __init__(self, data):
        self.data = data
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic, = struct.unpack_from("<H", data, optional)
        if magic != 0x20B:
            raise ValueError("not a PE32+ image")
        self.subsystem, = struct.unpack_from("<H", data, optional + 68)
        self.stack_reserve, = struct.unpack_from("<Q", data, optional + 72)
        resource_rva, _ = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
        self.sections = {}
        for i in range(sections):
            at = optional + optional_size + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode()
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
            self.sections[name] = (rva, min(size, raw_size), raw)
        self.resource_base = self.offset(resource_rva)

    def offset(self, rva):
        for start, size, raw in self.sections.values():
            if start <= rva < start + max(size, 1):
                return raw + rva - start
        raise ValueError(f"address {rva:#x} is in no section")

    def section(self, name):
        _, size, raw = self.sections[name]
        return self.data[raw:raw + size]

    def _entries(self, directory):
        named, ids = struct.unpack_from("<HH", self.data, directory + 12)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", self.data, directory + 16 + 8 * i)
            yield key, target

    def resources(self, kind):
        """The data of every resource of a type, over all names and languages."""
        found = []
        for key, names in self._entries(self.resource_base):
            if key != kind:
                continue
            for _, languages in self._entries(self.resource_base + (names & 0x7FFFFFFF)):
                for _, leaf in self._entries(self.resource_base + (languages & 0x7FFFFFFF)):
                    rva, size = struct.unpack_from("<II", self.data, self.resource_base + leaf)
                    found.append(self.data[self.offset(rva):self.offset(rva) + size])
        return found


class ExecutableImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prerequisite.require(LAUNCHER.is_file(),
                             f"{LAUNCHER} (VARNEK_WINDOWS_BUILD names a cross build)")
        cls.image = PeImage(LAUNCHER.read_bytes())

    def test_windowed_subsystem_and_stack_reserve(self):
        self.assertEqual(self.image.subsystem, SUBSYSTEM_WINDOWS_GUI)
        self.assertEqual(self.image.stack_reserve, 0x100000)

    def test_version_block_names_the_product_and_version(self):
        (block,) = self.image.resources(RT_VERSION)
        text = block.decode("utf-16-le", "replace")
        # Each value follows its key after the padding to a 4-byte boundary.
        self.assertRegex(text, "ProductName\0+Varnek\0")
        self.assertRegex(text, "ProductVersion\0+0\\.1\\.0\0")
        # The fixed part: file and product version 0.1.0.0.
        at = block.find(struct.pack("<I", 0xFEEF04BD))
        self.assertGreater(at, 0)
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", block, at + 8)
        self.assertEqual((file_ms, file_ls, product_ms, product_ls), (1, 0, 1, 0))

    def test_manifest_asks_for_common_controls_6(self):
        (manifest,) = self.image.resources(RT_MANIFEST)
        text = manifest.decode("utf-8")
        self.assertRegex(text, r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"')

    def test_one_32x32_icon(self):
        (group,) = self.image.resources(RT_GROUP_ICON)
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((kind, count), (1, 1))
        width, height = group[6], group[7]
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(len(self.image.resources(RT_ICON)), 1)

    def test_installer_kind_marker_in_its_own_section(self):
        self.assertEqual(self.image.section(".umbral").rstrip(b"\0"), b"MSI")


if __name__ == "__main__":
    unittest.main()
