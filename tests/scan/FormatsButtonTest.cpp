// The scan window's hidden formats button: the format manager, modal within
// the scan window, or a refusal in boot-disc mode.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ScanWindowSupport.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "ui/formats/TallowmereFormatsWindow.h"

using namespace scantest;

namespace {

// The manager reads the custom-format file: a configuration folder of the
// test's own keeps it out of the user's.
class FormatsButton : public ScanWindowFixture {
 protected:
  void SetUp() override {
    ScanWindowFixture::SetUp();
    if (const char* config = getenv("XDG_CONFIG_HOME")) oldConfig_ = config;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  void TearDown() override {
    gKestrelmoorGlobals1::gCDBuild = false;
    ScanWindowFixture::TearDown();
    if (oldConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  testsupport::TempFolder config_{"lq-formats-button"};
  std::optional<std::string> oldConfig_;
};

TEST_F(FormatsButton, BootDiscModeRefusesTheManager) {
  gKestrelmoorGlobals1::gCDBuild = true;
  auto window = Open("disk7s1");
  bool managerShown = false;
  TestHooks::AnswerNextModalOf<TallowmereFormatsWindow>([&](TallowmereFormatsWindow& manager) {
    managerShown = true;
    manager.Close();
  });
  dialogs_.AnswerNext();
  window->Get<PushButton>("PushButton2")->Push();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], gKestrelmoorLanguageStrings::kCaption_NotAvailableOnCD());
  EXPECT_FALSE(managerShown);
}

TEST_F(FormatsButton, TheManagerIsModalWithinTheScanWindow) {
  gKestrelmoorGlobals1::gCDBuild = false;
  auto window = Open("disk7s1");
  bool modal = false, scanWindowOpen = false;
  TestHooks::AnswerNextModalOf<TallowmereFormatsWindow>([&](TallowmereFormatsWindow& manager) {
    modal = manager.IsModal();
    scanWindowOpen = window->IsOpen();
    manager.HandleMenu("FileClose");
  });
  window->Get<PushButton>("PushButton2")->Push();  // returns once the manager has closed
  EXPECT_TRUE(modal);
  EXPECT_TRUE(scanWindowOpen);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_TRUE(TallowmereFunctions::salvageformats.empty());
  EXPECT_TRUE(std::filesystem::exists(config_ / "Lanternquay/Sigledger"));
}

}  // namespace
