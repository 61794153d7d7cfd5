/*
 * Checks the lookup of settings by writing small files of key=value lines and asking for keys,
 * first in a file named by LQ_SETTINGS_FILE, then in settings.ini in the program's own folder.
 * Each test sets or clears the variable before its lookups, since it is shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/common/ToolSettings.h"

namespace fs = std::filesystem;

TEST(ToolSettings, ReadsTheFileNamedByTheEnvironment) {
  auto path = fs::temp_directory_path() / ("lq-toolsettings-" + std::to_string(getpid()) + ".ini");
  // Blanks around key and value and the carriage return are dropped, the blank inside "abc def"
  // stays.
  std::ofstream(path) << "# a comment\n  CustomFormatKey = abc def  \r\nEmpty=\nbroken line\n=novalue\nLast=1";
  setenv("LQ_SETTINGS_FILE", path.c_str(), 1);
  EXPECT_EQ(toolio::ToolSetting("CustomFormatKey"), "abc def");
  EXPECT_EQ(toolio::ToolSetting("Empty", "fallback"), "");
  EXPECT_EQ(toolio::ToolSetting("Last"), "1");
  EXPECT_EQ(toolio::ToolSetting("Missing", "fallback"), "fallback");
  EXPECT_EQ(toolio::ToolSetting("customformatkey", "none"), "none") << "keys are exact";
  unsetenv("LQ_SETTINGS_FILE");
  fs::remove(path);
}

TEST(ToolSettings, FindsTheFileBesideTheProgram) {
  unsetenv("LQ_SETTINGS_FILE");
  std::string folder = toolio::ToolFolder();
  ASSERT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::exists(folder + "test_tools_common")) << folder;
  std::ofstream(folder + "settings.ini") << "Beside=yes\n";
  EXPECT_EQ(toolio::ToolSetting("Beside"), "yes");
  fs::remove(folder + "settings.ini");
}
