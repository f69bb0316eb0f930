/*
 * Tests page_extension_folder, which returns the folder named page_extension_folder_name beside a
 * program's path. It returns the folder only when the folder is a real directory holding
 * page_extension_module_name and nothing else, with the module not a link. Each test uses its own
 * temporary root as the program's folder, and it also checks own_executable.
 */
#include "platform/runtime/page_extension.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tabrin::platform {
namespace {

namespace fs = std::filesystem;

struct ExtensionFolder : ::testing::Test {
  fs::path root;
  fs::path folder;
  std::string program;

  ExtensionFolder() {
    std::string templ = (fs::temp_directory_path() / "tabrin-extension-XXXXXX").string();
    root = mkdtemp(templ.data());
    folder = root / page_extension_folder_name;
    // The program file is never created; the lookup needs only its path.
    program = (root / "tabrin").string();
  }
  ~ExtensionFolder() override { fs::remove_all(root); }

  // Writes a small non-empty file.
  void put(const fs::path& path) { std::ofstream(path) << "module"; }
};

TEST_F(ExtensionFolder, IsFoundBesideTheProgramWhenItHoldsTheModuleAlone) {
  fs::create_directory(folder);
  put(folder / page_extension_module_name);
  EXPECT_EQ(page_extension_folder(program), folder.string());
}

TEST_F(ExtensionFolder, IsNotUsedWhenMissingEmptyOrHoldingAnythingElse) {
  EXPECT_EQ(page_extension_folder(program), std::nullopt);
  fs::create_directory(folder);
  EXPECT_EQ(page_extension_folder(program), std::nullopt);
  put(folder / page_extension_module_name);
  // One extra file, or later one subfolder, is enough to make the folder unusable.
  put(folder / "libother.so");
  EXPECT_EQ(page_extension_folder(program), std::nullopt);
  fs::remove(folder / "libother.so");
  fs::create_directory(folder / "sub");
  EXPECT_EQ(page_extension_folder(program), std::nullopt);
}

TEST_F(ExtensionFolder, IsNotUsedWhenTheModuleOrTheFolderIsALink) {
  put(root / "elsewhere.so");
  fs::create_directory(root / "real");
  // Here the folder is a link to a real directory that holds the module; afterwards the module
  // itself is a link. Both are rejected.
  fs::create_directory_symlink(root / "real", folder);
  put(root / "real" / page_extension_module_name);
  EXPECT_EQ(page_extension_folder(program), std::nullopt);
  fs::remove(folder);
  fs::create_directory(folder);
  fs::create_symlink(root / "elsewhere.so", folder / page_extension_module_name);
  EXPECT_EQ(page_extension_folder(program), std::nullopt);
}

// The path of the running binary ends with the test program's name.
TEST(OwnExecutable, IsThisTestProgram) { EXPECT_TRUE(own_executable().ends_with("platform_tests")); }

}  // namespace
}  // namespace tabrin::platform
