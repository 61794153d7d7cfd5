/*
 * Gives each test of the format manager its own configuration folder, emptied format lists and
 * known filter flags, and puts the environment back afterwards. The helpers then look at the
 * outcome by separate routes: rows from the list boxes, the scanner's answer from a session of its
 * own, and saved formats from the file on disk, so a test can hold one against another. Custom
 * formats are stored before a manager is opened, and the manager's scanner list is waited for
 * before its rows are compared.
 */
#include "tests/formats/FormatsTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <random>

#include "core/DialogWindow.h"
#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/HelpAndLaunch.h"
#include "core/ToolLine.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "salvage/CustomFormatFile.h"
#include "tests/support/ToolProcess.h"
#include "tools/common/CustomFormat.h"
#include "tools/common/Sigledger.h"

namespace fs = std::filesystem;
using namespace TallowmereFunctions;

void FormatsFixture::SetUp() {
  ShellFixture::SetUp();
  // The flag tells an unset variable from an empty one, so TearDown knows whether to restore or
  // unset it.
  if (const char* config = getenv("XDG_CONFIG_HOME")) hadConfigHome_ = true, oldConfigHome_ = config;
  setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  const FolderItem resources = gKestrelmoorGlobals1::FS_GetResourcesFolder();
  // This prefix becomes part of a command line, hence the escaped path; ScannerStarts matches its
  // "nice -n -10 " text, so the two must change together.
  gKestrelmoorGlobals1::gCLIRoot = "nice -n -10 " + gKestrelmoorGlobals1::FS_FolderItemToEscapedUnixPath(resources);
  ShellModule::gCLIPath = gKestrelmoorGlobals1::FS_FolderItemToUnescapedUnixPath(resources);
  Salvage_CustomTypesName.clear();
  Salvage_CustomTypesData.clear();
  salvageformats.clear();
  gPrefs_SalvageFilter = "00010";
}

void FormatsFixture::TearDown() {
  ShellFixture::TearDown();
  if (hadConfigHome_)
    setenv("XDG_CONFIG_HOME", oldConfigHome_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  // Only UseUnpackerForXz touches XDG_DATA_HOME; without it there is nothing to put back.
  if (!changedDataHome_) return;
  if (hadDataHome_)
    setenv("XDG_DATA_HOME", oldDataHome_.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

std::shared_ptr<TallowmereFormatsWindow> FormatsFixture::OpenManager() {
  auto manager = Window::New<TallowmereFormatsWindow>();
  manager->Constructor();
  manager->Show();
  return manager;
}

bool FormatsFixture::WaitForList(TallowmereFormatsWindow& manager, int limitMs) {
  return WaitFor([&] { return manager.ListComplete(); }, limitMs);
}

std::vector<std::string> FormatsFixture::ScannerList(const std::string& flags) {
  tooltest::Session tool(tooltest::ToolPath("Delvescan"));
  std::vector<std::string> names;
  if (tool.line() != "Delvemark,prompt:") return names;
  tool.sendLine("-x " + flags + " -e disk -a " + tooltest::ToolPath("Delvelist") + "// -z");
  // The answer ends at the next prompt, or when the tool gives no more lines.
  for (auto line = tool.line(); line && *line != "Delvemark,prompt:"; line = tool.line())
    if (ToolLine::FieldIs(*line, 3, "FileType")) names.emplace_back(ToolLine::Field(*line, 4));
  tool.sendLine("q");
  // Tests compare this with the manager's rows position by position. Ignoring case puts "apple"
  // before "Banana", where plain byte order would do the opposite.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return String(a).compareIgnoringCase(String(b)) < 0; });
  return names;
}

std::vector<std::string> FormatsFixture::Rows(ListBox& list, int column) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.ListCount(); ++row) rows.push_back(list.Cell(row, column).bytes());
  return rows;
}

std::vector<std::string> FormatsFixture::SelectedRows(ListBox& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.ListCount(); ++row)
    if (list.Selected(row)) rows.push_back(list.Cell(row, 0).bytes());
  return rows;
}

// The count runs from the start of the test, so a test interested in one action takes the
// difference before and after it.
int FormatsFixture::ScannerStarts() const {
  int starts = 0;
  for (const String& call : Calls())
    if (call.startsWith("call:nice -n -10 ") && call.endsWith("/Delvescan")) ++starts;
  return starts;
}

std::string FormatsFixture::CustomFile() const { return config_ / "Lanternquay/Sigledger"; }

std::vector<std::pair<std::string, std::string>> FormatsFixture::SavedFormats() const {
  std::string error;
  std::vector<std::pair<std::string, std::string>> formats;
  for (const auto& format : ledger::LoadLedgerFile(CustomFile(), Settings::Get(ledger::kKeySetting).bytes(), &error))
    formats.emplace_back(format.name, format.ext);
  // A read error fails the test even when this is called from inside a WaitFor condition.
  EXPECT_EQ(error, "");
  return formats;
}

void FormatsFixture::StoreCustomFormats(const std::vector<std::pair<std::string, std::string>>& formats) {
  Salvage_CustomTypesName.clear();
  Salvage_CustomTypesData.clear();
  for (size_t i = 0; i < formats.size(); ++i) {
    Salvage_CustomTypesName.push_back(String(formats[i].first));
    // Definitions differ (equal ones would be merged on loading).
    char id[16];
    // Index 0 gives CAFE00 and index 10 gives CAFE0A.
    std::snprintf(id, sizeof id, "CAFE%02X", static_cast<unsigned>(i));
    Salvage_CustomTypesData.push_back(String(
        "ext:" + formats[i].second + "\rmax:2048\rapp:Brackenmoor\ridtype: idfrom:0 id:" + std::string(id) + "\r"));
  }
  // A failed assertion leaves only this helper; the calling test carries on.
  ASSERT_TRUE(Salvage_PutCustomTypesData());
}

bool XzAvailable() { return !tooltest::Sh("command -v xz").empty(); }

std::vector<std::string> MakeXzFiles(const std::string& folder, const std::string& stem, int count, int seed) {
  std::vector<std::string> paths;
  if (!XzAvailable()) return paths;
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int i = 0; i < count; ++i) {
    const std::string plain = folder + "/" + stem + "-" + std::to_string(i) + ".dat";
    // Sizes run from 700 to 3699 bytes.
    std::string bytes(700 + random() % 3000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // The unnamed stream closes at the end of this statement, so the data is on file before xz
    // reads it.
    std::ofstream(plain, std::ios::binary) << bytes;
    // xz replaces the plain file with one ending in .xz, which is the path returned.
    tooltest::Sh("xz -z -f '" + plain + "'");
    paths.push_back(plain + ".xz");
  }
  return paths;
}

void FormatsFixture::UseUnpackerForXz() {
  fs::create_directories(desktop_ / "applications");
  std::ofstream(desktop_ / "applications/lq-unpacker.desktop")
      << "[Desktop Entry]\nType=Application\nName=Unpacker\nExec=true %f\nMimeType=application/x-xz;\n";
  std::ofstream(config_ / "mimeapps.list") << "[Default Applications]\napplication/x-xz=lq-unpacker.desktop\n";
  if (const char* data = getenv("XDG_DATA_HOME")) hadDataHome_ = true, oldDataHome_ = data;
  setenv("XDG_DATA_HOME", desktop_.path().c_str(), 1);
  changedDataHome_ = true;
}
