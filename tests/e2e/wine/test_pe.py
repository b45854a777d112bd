"""What the Windows executable carries in its PE image: the windowed subsystem, a 1 MiB
main-thread stack reserve, the resources (version block, manifest, one 32x32 icon) and the
installer-kind marker in a section of its own. Read with Debian's pefile.

Environment: VARNEK_WINDOWS_BUILD (the cross build folder, required).
"""

import os
import pathlib
import struct
import unittest

import pefile
from varnek_support import prerequisite

BUILD = pathlib.Path(os.environ.get("VARNEK_WINDOWS_BUILD", ""))
LAUNCHER = BUILD / "src" / "varnek.exe"


def resources(image, kind):
    """The data of every resource of a type, over all names and languages."""
    found = []
    for entry in image.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for name in entry.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append(image.get_data(data.OffsetToData, data.Size))
    return found


class ExecutableImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        prerequisite.require(LAUNCHER.is_file(),
                             f"{LAUNCHER} (VARNEK_WINDOWS_BUILD names a cross build)")
        cls.image = pefile.PE(str(LAUNCHER), fast_load=True)
        cls.image.parse_data_directories(
            directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])

    def test_windowed_subsystem_and_stack_reserve(self):
        header = self.image.OPTIONAL_HEADER
        self.assertEqual(header.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS)
        self.assertEqual(header.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertEqual(header.SizeOfStackReserve, 0x100000)

    def test_version_block_names_the_product_and_version(self):
        (block,) = resources(self.image, pefile.RESOURCE_TYPE["RT_VERSION"])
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
        (manifest,) = resources(self.image, pefile.RESOURCE_TYPE["RT_MANIFEST"])
        text = manifest.decode("utf-8")
        self.assertRegex(text, r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"')

    def test_one_32x32_icon(self):
        (group,) = resources(self.image, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((kind, count), (1, 1))
        width, height = group[6], group[7]
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(len(resources(self.image, pefile.RESOURCE_TYPE["RT_ICON"])), 1)

    def test_installer_kind_marker_in_its_own_section(self):
        (section,) = [s for s in self.image.sections if s.Name.rstrip(b"\0") == b".umbral"]
        self.assertEqual(section.get_data()[:section.Misc_VirtualSize].rstrip(b"\0"), b"MSI")


if __name__ == "__main__":
    unittest.main()
