/*
 * Checks the POSIX path helpers against the real file system: separator joining, parents with
 * trailing and doubled slashes, the running test's own name, and existence that follows links.
 */
#include "platform/os/paths.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(JoinPath, AddsOneSeparator) {
    EXPECT_EQ(join_path(Path("/opt/app"), "resources").native(), "/opt/app/resources");
    EXPECT_EQ(join_path(Path("/"), "resources").native(), "/resources");
    EXPECT_EQ(join_path(Path("/opt/app/"), "resources").native(), "/opt/app/resources");
}

TEST(ParentPath, DropsTheLastComponent) {
    // "/opt/app/" gives "/opt": the trailing slash is dropped before the last component is.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/app/varnek", "/opt/app"}, {"/varnek", "/"}, {"/opt/app/", "/opt"},
        {"/opt//app", "/opt"},           {"varnek", ""},
    };
    for (const auto& [path, parent] : cases) {
        const auto got = parent_path(Path(path));
        ASSERT_TRUE(got.has_value()) << path;
        EXPECT_EQ(got->native(), parent) << path;
    }
    // The root and the empty path have no parent, unlike a bare name, whose parent is empty.
    EXPECT_FALSE(parent_path(Path("/")).has_value());
    EXPECT_FALSE(parent_path(Path("")).has_value());
}

TEST(ExecutablePath, IsThisTestProgram) {
    auto path = executable_path();
    ASSERT_TRUE(path.ok());
    // Ties the test to the test binary's name, so renaming the target fails here.
    EXPECT_EQ(path->filename().native(), "varnek_os_test");
    EXPECT_TRUE(path->is_absolute());
}

TEST(PathExists, FilesAndFoldersCountBrokenLinksDoNot) {
    const Path root =
        std::filesystem::temp_directory_path() / ("varnek-paths-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "folder");
    std::ofstream(root / "file") << "x";
    // The link's target is never created, so stat, which follows the link, fails.
    std::filesystem::create_symlink(root / "nowhere", root / "broken");
    EXPECT_TRUE(path_exists(root / "folder"));
    EXPECT_TRUE(path_exists(root / "file"));
    EXPECT_FALSE(path_exists(root / "broken"));
    EXPECT_FALSE(path_exists(root / "missing"));
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace varnek
