#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/formats/TallowmereFormatsWindow.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempFolder.h"

// The format manager against the real scanner and pattern tool of the
// build's Resources folder, with the privileged shell going through the fake
// sudo of the shell tests: the tools' prefixes as the application sets them,
// a configuration folder of the test's own for the custom-format file, and
// the shared module state as a fresh scan window leaves it.
class FormatsFixture : public ShellFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A manager, constructed and shown (not modal).
  std::shared_ptr<TallowmereFormatsWindow> OpenManager();
  // Waits until the scanner's list of the current request is complete.
  bool WaitForList(TallowmereFormatsWindow& manager, int limitMs = 90000);
  // The scanner's list for the flags, asked of the scanner directly, sorted.
  std::vector<std::string> ScannerList(const std::string& flags);
  static std::vector<std::string> Rows(ListBox& list, int column = 0);
  static std::vector<std::string> SelectedRows(ListBox& list);
  // How many times the fake sudo started the scanner.
  int ScannerStarts() const;

  // The message dialogs the test answers, and their texts.
  testsupport::MessageRecorder messages_;

  // The custom-format file, and the formats it holds (read with the tools'
  // own reader, so what the scanner would get).
  std::string CustomFile() const;
  std::vector<std::pair<std::string, std::string>> SavedFormats() const;                     // name, extension
  void StoreCustomFormats(const std::vector<std::pair<std::string, std::string>>& formats);  // name, extension

  // A learnt format is named after the desktop's application for its
  // examples: this makes "Unpacker" the default one for xz files.
  void UseUnpackerForXz();

  testsupport::TempFolder config_{"lq-formats-config"};
  testsupport::TempFolder desktop_{"lq-formats-desktop"};
  std::string oldDataHome_, oldConfigHome_;
  bool hadConfigHome_ = false;
  bool hadDataHome_ = false;
  bool changedDataHome_ = false;
};

// Example files of a kind the scanner does not know, made by the xz
// compressor from pseudo-random data (the same for the same seed).
// Returns the paths; empty when xz is missing.
std::vector<std::string> MakeXzFiles(const std::string& folder, const std::string& stem, int count, int seed);
bool XzAvailable();
