#pragma once

#include <filesystem>
#include <iostream>

#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "platform/DiskIdentity.h"
#include "tests/hosttools/FakeSysfs.h"
#include "tests/scan/ScanWindowSupport.h"
#include "tests/support/FileBytes.h"

// The scan window with scripted tools (tests/salvage_window/fake-tools) run
// through the real privileged shell in boot-disc mode. The scanned device is
// "/dev/fakedisk", known to the disk resolver as the whole disk sdz of a
// sysfs tree of our own; folders under OnScannedDisk() lie on its partition
// sdz1, every other folder on a tmpfs.
namespace salvagetest {

class SalvageWindowFixture : public scantest::ScanWindowFixture {
 protected:
  void SetUp() override {
    ScanWindowFixture::SetUp();
    if (IsSkipped()) return;
    tools_ = UseScriptedTools("salvage_window");
    out_ = temp_.path() + "out/";
    for (const std::string& folder : {out_, OnScannedDisk()}) std::filesystem::create_directories(folder);

    sys_.AddDisk("sdz", 1 << 15, "9");
    sys_.AddPartition("sdz", "sdz1", 1, 1 << 14);
    OpenWindow();
  }

  void OpenWindow() {
    window_ = Open("disk7s1");
    window_->rootDevicePath_ = [](const String&) { return String("/dev/fakedisk"); };
    window_->resolveSource_ = [](const String& source) { return source; };
    window_->diskResolver_ = DiskIdentity::Resolver(Sources());
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "The log of the run:\n" << LogText().replaceAllExact("\r", "\n") << "\n";
    if (window_) window_->Close();
    unsetenv("FAKE_TOOL_DIR");
    unsetenv("FAKE_SCANNER");
    unsetenv("FAKE_PREVIEW_EXT");
    gKestrelmoorGlobals1::gCDBuild = false;
    ScanWindowFixture::TearDown();
  }

  std::string OnScannedDisk() const { return temp_.path() + "scanned-disk/"; }

  DiskIdentity::Sources Sources() const {
    DiskIdentity::Sources sources;
    sources.sysRoot = sys_.sys();
    // Every folder off the scanned disk is on a tmpfs, found by its number.
    sources.mountInfo = temp_.path() + "mountinfo";
    hosttest::FakeSysfs::Write(sources.mountInfo, "30 1 0:99 / /elsewhere rw - tmpfs tmpfs rw\n");
    sources.mountOf = [](const std::string&) { return std::nullopt; };
    const std::string partition = Folder("sdz1"), disk = Folder("sdz"), onDisk = OnScannedDisk();
    sources.fileSystemOf = [partition, onDisk](const std::string& path) -> std::optional<DiskIdentity::DeviceNumber> {
      std::error_code error;
      // A folder held open is judged by the path of what its descriptor holds.
      const std::string folder = std::filesystem::canonical(path, error).string();
      if (error) return std::nullopt;
      if ((folder + "/").starts_with(onDisk)) return Number(partition);
      return DiskIdentity::DeviceNumber{0, 99};
    };
    sources.blockDeviceOf = [disk](const std::string& path) -> std::optional<DiskIdentity::DeviceNumber> {
      if (path == "/dev/fakedisk") return Number(disk);
      return std::nullopt;
    };
    return sources;
  }

  std::string Folder(const std::string& name) const {
    return std::filesystem::canonical(sys_.sys() + "class/block/" + name).string();
  }
  static DiskIdentity::DeviceNumber Number(const std::string& folder) {
    const std::string number = hosttest::FakeSysfs::Number(folder);
    const auto colon = number.find(':');
    return {unsigned(std::stoul(number.substr(0, colon))), unsigned(std::stoul(number.substr(colon + 1)))};
  }

  void Write(const std::string& name, const std::vector<std::string>& lines) const {
    testsupport::WriteLines(tools_ + name, lines);
  }
  std::vector<std::string> Read(const std::string& name) const { return testsupport::ReadLines(tools_ + name); }

  // Adds a found file; its type row is selected when select is true.
  RecordId Found(const String& extension, const String& type, uint64_t start, uint64_t length, bool select = true) {
    window_->Process_FoundFile(extension, type, start, length, "/dev/fakedisk");
    window_->ShowFileCounts();
    if (select) window_->ListBox1()->SetSelected(window_->TypeRow(type), true);
    RecordId found = kNoRecord;
    for (RecordId id : window_->Files())
      if (window_->Files().Start(id) == start) found = id;
    return found;
  }

  testsupport::TempFolder sysFolder_{"lq-salvage-sys"};
  hosttest::FakeSysfs sys_{sysFolder_.path()};
  std::string tools_, out_;
  std::shared_ptr<TallowmereWindow> window_;
};

}  // namespace salvagetest
