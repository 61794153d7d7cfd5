// The password dialog on its own, against the fake sudo: what it shows, the
// right password, a refused one and then the right one, a prompt that comes
// in two pieces or with the echo on, the close box, an account outside the sudoers file, and
// boot-disc mode.
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "platform/VolumeServices.h"
#include "shell/AuthenticateWindow.h"

using namespace gKestrelmoorGlobals1;

namespace {

class AuthenticateWindowTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    gRootPass = kNoPasswordSupplied;
  }
  // Opens the dialog with answer queued and returns its result.
  bool Open(std::function<void(gAuthenticateWindow&)> answer) {
    TestHooks::AnswerNextModal([answer](Window& window) {
      auto& dialog = dynamic_cast<gAuthenticateWindow&>(window);
      answer(dialog);
      // A failed step closes it rather than leave the test waiting.
      if (::testing::Test::HasFailure() && !dialog.IsClosed()) dialog.Close();
    });
    auto dialog = Window::New<gAuthenticateWindow>();
    dialog->Constructor();
    shellPid_ = dialog->ShellClass1.PID();
    return dialog->result;
  }
  static void Type(gAuthenticateWindow& dialog, const String& password) {
    dialog.Get<TextField>("efield", 1)->SetText(password);
    dialog.Get<PushButton>("pb", 1)->Push();
  }
  static bool WaitForInput(gAuthenticateWindow& dialog) {
    return WaitFor([&] { return dialog.IsClosed() || dialog.Get<PushButton>("pb", 1)->Enabled(); });
  }
  int shellPid_ = -1;
};

TEST_F(AuthenticateWindowTest, ShowsTheUserAndMessageAndAcceptsTheRightPassword) {
  // The prompt in one piece, in two, and a sudo that lets the terminal echo
  // the answer (which must reach neither the dialog's log lines nor anything
  // else).
  for (const char* variant : {"", "FAKE_SUDO_SPLIT", "FAKE_SUDO_ECHO"}) {
    SCOPED_TRACE(variant);
    if (*variant) qputenv(variant, "1");
    gRootPass = kNoPasswordSupplied;
    String user, message, title;
    const bool result = Open([&](gAuthenticateWindow& dialog) {
      title = dialog.Title();
      user = dialog.Get<TextField>("efield", 0)->Text();
      message = dialog.Get<StaticText>("st", 0)->Text();
      Type(dialog, kPassword);
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(gRootPass.equalsExactly(kPassword));
    EXPECT_FALSE(gDoQuit);
    EXPECT_EQ(shellPid_, 0) << "the dialog's shell still runs";
    EXPECT_TRUE(title.equalsExactly("Authenticate"));
    EXPECT_TRUE(user.equalsExactly(SystemUsernameMBS()));
    EXPECT_TRUE(message.equalsExactly("Lanternquay requires that you type your password."));
    if (*variant) qunsetenv(variant);
  }
  EXPECT_EQ(CountCalls("answer:right"), 3);
  EXPECT_EQ(CountCalls("answer:wrong") + CountCalls("answer:sentinel"), 0);
  ExpectConfidential({});
}

TEST_F(AuthenticateWindowTest, RefusedPasswordEmptiesTheFieldAndTheRightOneThenCloses) {
  bool emptied = false, enabled = false, sentinel = false;
  const bool result = Open([&](gAuthenticateWindow& dialog) {
    Type(dialog, "wrong-one");
    EXPECT_FALSE(dialog.Get<PushButton>("pb", 0)->Enabled());
    ASSERT_TRUE(WaitFor([&] { return dialog.Get<PushButton>("pb", 1)->Enabled(); }));
    emptied = dialog.Get<TextField>("efield", 1)->Text().empty();
    enabled = dialog.Get<PushButton>("pb", 0)->Enabled();
    sentinel = IsNoPassword(gRootPass);
    // sudo asks again meanwhile; that prompt gets nothing.
    Spin(500);
    Type(dialog, kPassword);
  });
  EXPECT_TRUE(result);
  EXPECT_TRUE(emptied);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(sentinel);
  EXPECT_TRUE(gRootPass.equalsExactly(kPassword));
  EXPECT_EQ(CountCalls("answer:wrong"), 1);
  EXPECT_EQ(CountCalls("answer:sentinel"), 0);
  EXPECT_EQ(CountCalls("answer:right"), 1);
  EXPECT_GT(LogText().findExact("Resetting Password from the Authentication Window"), 0);
  ExpectConfidential({});
}

TEST_F(AuthenticateWindowTest, CloseBoxCountsAsCancelAndStopsTheDialogsProcesses) {
  std::vector<int> started;
  const bool result = Open([&](gAuthenticateWindow& dialog) {
    // Closed while sudo waits at its prompt with no answer given.
    dialog.ShellClass1.WriteLine("sudo sleep 2345");
    ASSERT_TRUE(WaitFor([] { return ProcessRunning("sudo sleep 2345"); }));
    started = Descendants(dialog.ShellClass1.PID());
    dialog.Close();
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(gDoQuit);
  EXPECT_TRUE(IsNoPassword(gRootPass));
  EXPECT_GE(started.size(), 2u);
  for (int pid : started) EXPECT_FALSE(ProcessAlive(pid)) << pid;
}

TEST_F(AuthenticateWindowTest, CancelLeavesThePasswordAlone) {
  gRootPass = "kept";
  TestHooks::PressInNextModal("pb", 0);
  auto dialog = Window::New<gAuthenticateWindow>();
  dialog->Constructor();
  EXPECT_FALSE(dialog->result);
  EXPECT_TRUE(gDoQuit);
  EXPECT_TRUE(gRootPass.equalsExactly("kept"));
  EXPECT_FALSE(dialog->ShellClass1.IsRunning());
}

TEST_F(AuthenticateWindowTest, AccountOutsideSudoersShowsTheMessageAndCloses) {
  qputenv("FAKE_SUDO_REFUSE", "1");
  String message;
  const bool result = Open([&](gAuthenticateWindow& dialog) {
    TestHooks::PressInNextModal("PushButton3", 1);
    Type(dialog, kPassword);
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(gDoQuit);
  EXPECT_TRUE(IsNoPassword(gRootPass));
  ASSERT_EQ(TestHooks::ModalTitles().size(), 2u);
  ExpectConfidential({});
}

// sudo asks, beyond the password, something without our marker: the test
// cannot go on, the user is told what was asked, and may type again or cancel.
TEST_F(AuthenticateWindowTest, QuestionBeyondThePasswordIsToldAndTheDialogTakesInputAgain) {
  qputenv("FAKE_SUDO_EXTRA_PROMPT", "Verification code:");
  String message;
  bool inputAgain = false;
  const bool result = Open([&](gAuthenticateWindow& dialog) {
    TestHooks::AnswerNextModalOf<gDialogWindow>([&](gDialogWindow& shown) {
      message = shown.Get<StaticText>("StaticText1")->Text();
      shown.Get<PushButton>("PushButton3", 1)->Push();
    });
    Type(dialog, kPassword);
    inputAgain = WaitFor([&] { return dialog.Get<PushButton>("pb", 1)->Enabled(); });
    dialog.Get<PushButton>("pb", 0)->Push();
  });
  EXPECT_TRUE(inputAgain);
  EXPECT_FALSE(result);
  EXPECT_GT(message.findExact("\"Verification code:\""), 0) << message;
  EXPECT_TRUE(IsNoPassword(gRootPass));
  EXPECT_EQ(CountCalls("answer:right"), 1);
  ExpectConfidential();
}

// On the terminal Ctrl-U would erase what was typed before it, so sudo would
// take only the rest: such a password is never written, and the user hears
// which character it holds.
TEST_F(AuthenticateWindowTest, APasswordHoldingAControlCharacterIsNeverWrittenToTheTerminal) {
  String message;
  bool inputAgain = false;
  const bool result = Open([&](gAuthenticateWindow& dialog) {
    TestHooks::AnswerNextModalOf<gDialogWindow>([&](gDialogWindow& shown) {
      message = shown.Get<StaticText>("StaticText1")->Text();
      shown.Get<PushButton>("PushButton3", 1)->Push();
    });
    Type(dialog, String(std::string("typed before\x15") + kPassword));
    inputAgain = WaitFor([&] { return !message.empty() && dialog.Get<PushButton>("pb", 1)->Enabled(); });
    dialog.Get<PushButton>("pb", 0)->Push();
  });
  EXPECT_TRUE(inputAgain);
  EXPECT_FALSE(result);
  EXPECT_GT(message.findExact("Ctrl-U (character 21)"), 0) << message;
  EXPECT_TRUE(IsNoPassword(gRootPass));
  EXPECT_EQ(CountCalls("answer:right"), 0) << "the part after Ctrl-U reached sudo";
  ExpectConfidential();
}

TEST_F(AuthenticateWindowTest, BootDiscModeAcceptsAtOnce) {
  UseBootDiscMode();
  const bool result = Open([&](gAuthenticateWindow& dialog) { Type(dialog, ""); });
  EXPECT_TRUE(result);
  EXPECT_TRUE(gRootPass.empty());
  EXPECT_TRUE(SudoUnused());
}

}  // namespace
