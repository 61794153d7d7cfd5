#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosttools/Fixture.h"
#include "tests/support/FakeSudo.h"
#include "platform/String.h"
#include "ui/main/Window1.h"

// A main window on a machine described to the host tools, with a fake sudo
// first on PATH that knows the run's password, the scan windows it would
// open recorded, and the desktop's openings recorded. The poller compares
// only in tests that bring the application to the front.
class MainWindowTest : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "Pw-mainwin-42";

  void SetUp() override;
  void TearDown() override;

  // Writes the machine and points the device directory and the host tools
  // at it.
  void UseMachine(hosttools::FixtureWriter& machine);
  hosttools::FixtureWriter Machine() const {
    return hosttools::FixtureWriter(folder_.filePath("machine").toStdString());
  }
  void UseBootDiscMode();
  // Creates and shows the window (its opening runs).
  Window1& Open();

  // The host tools' calls ("disktool -m disk0"), the fake sudo's ("call:ls").
  std::vector<std::string> ToolCalls() const;
  std::vector<std::string> SudoCalls() const;

  std::shared_ptr<Window1> window_;
  std::vector<String> opened_;  // BSD names handed to new scan windows
  std::vector<int> quits_;      // exit codes the run was ended with

 private:
  QTemporaryDir folder_;
  std::string machineFolder_;
  std::optional<testsupport::FakeSudoOnPath> fakeSudo_;
};
