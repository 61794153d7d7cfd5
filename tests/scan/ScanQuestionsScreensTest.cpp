// Whose question is whose, on an X server: two scan windows ending their
// scans at once, each with its "Completed" over it; and a scan refused after
// the password dialog was cancelled, with the reason over its window. The
// whole screen is photographed each time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "ScanWindowSupport.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "scan/ScanTexts.h"
#include "shell/ShellTexts.h"
#include "tests/support/FakeSudo.h"
#include "tests/support/ScreenGrab.h"

using namespace scantest;

namespace {

constexpr int kCheckMs = 50;

bool Shown(QWidget& window) { return window.windowHandle() && window.windowHandle()->isExposed(); }

// Runs then once every window is on the screen; from the event loop that
// runs anyway (a modal's), never from a loop of its own.
void OnceShown(std::vector<QPointer<QWidget>> windows, std::function<void()> then, int checksLeft = 400) {
  const bool all =
      std::all_of(windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return w && Shown(*w); });
  if (all || checksLeft <= 0) {
    then();
    return;
  }
  QTimer::singleShot(kCheckMs, QCoreApplication::instance(),
                     [windows, then = std::move(then), checksLeft] { OnceShown(windows, then, checksLeft - 1); });
}

// The window a dialog is bound to (its transient parent).
QWindow* OwnerOf(QWidget& dialog) { return dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr; }

bool CentredOver(QWidget& dialog, QWidget& window) {
  return std::abs(dialog.frameGeometry().center().x() - window.frameGeometry().center().x()) <= 3 &&
         window.frameGeometry().contains(dialog.frameGeometry().center());
}

class ScanQuestionsScreens : public ScanWindowFixture {
 protected:
  void SetUp() override {
    ScanWindowFixture::SetUp();
    if (IsSkipped()) return;
    if (!OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    tools_ = UseScriptedTools("scan");
  }
  void TearDown() override {
    unsetenv("FAKE_TOOL_DIR");
    gKestrelmoorGlobals1::gCDBuild = false;
    gKestrelmoorGlobals1::gDoQuit = false;
    ScanWindowFixture::TearDown();
  }
  void Place(TallowmereWindow& window, QPoint at) {
    window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + at);
  }
  void StartEntireScan(TallowmereWindow& window) {
    window.Get<RadioButton>("RadioButton1", 1)->SetValue(true);
    window.Get<PushButton>("PushButton3")->Push();
  }
  static void SaveScreen(const std::string& name) {
    EXPECT_TRUE(
        QGuiApplication::primaryScreen()->grabWindow(0).save(ArtifactsDir() + "/" + QString::fromStdString(name)))
        << name;
  }

  std::string tools_;
};

TEST_F(ScanQuestionsScreens, TwoScanWindowsEndTogetherEachWithItsQuestionOverIt) {
  std::ofstream(tools_ + "run0") << "Delvemark,8388608,FilesCreated\n";
  auto first = Open("disk7s1");
  auto second = Open("disk7s2");
  ASSERT_TRUE(first->IsOpen() && second->IsOpen());
  for (auto* window : {first.get(), second.get()})
    window->rootDevicePath_ = [](const String&) { return String("/dev/fakedisk"); };
  EXPECT_NE(first->pos(), second->pos()) << "the second window never hides the first";
  ASSERT_TRUE(WaitFor([&] { return Shown(*first) && Shown(*second); }));
  SaveScreen("scan-windows-opened.png");
  // Apart, so that both questions show on the photograph.
  Place(*first, {20, 20});
  Place(*second, {440, 400});
  ASSERT_TRUE(WaitFor([&] { return Shown(*first) && Shown(*second); }));

  // Both "Completed" messages are held open until both show, photographed,
  // then answered; the save offers that follow are declined.
  std::vector<QPointer<gDialogWindow>> held;
  std::vector<std::pair<QWindow*, bool>> owners;  // each message's window, and whether it stands over it
  bool photographed = false;
  auto hold = [&](gDialogWindow& dialog) {
    held.emplace_back(&dialog);
    if (held.size() < 2) {
      // Bounded: a second message that never comes fails the test, not hangs it.
      QTimer::singleShot(60000, &dialog, [&] {
        if (held.size() >= 2) return;
        ADD_FAILURE() << "only one scan window's message came: " << held[0]->Get<StaticText>("StaticText1")->Text();
        held[0]->Close();
      });
      return;
    }
    OnceShown({held[0].data(), held[1].data()}, [&] {
      GrabFromServerThen(*held[1], [&](const QImage&) {
        SaveScreen("scan-windows-each-with-its-question.png");
        photographed = true;
        for (const auto& dialog : held) {
          QWindow* owner = dialog ? OwnerOf(*dialog) : nullptr;
          TallowmereWindow* over = owner == first->windowHandle() ? first.get() : second.get();
          owners.emplace_back(owner, dialog && CentredOver(*dialog, *over));
        }
        held[1]->Get<PushButton>("PushButton3", 1)->Push();
        QTimer::singleShot(0, held[0].data(), [&] { held[0]->Get<PushButton>("PushButton3", 1)->Push(); });
      });
    });
  };
  TestHooks::AnswerNextModalOf<gDialogWindow>(hold);
  TestHooks::AnswerNextModalOf<gDialogWindow>(hold);
  dialogs_.AnswerNext(false);
  dialogs_.AnswerNext(false);

  StartEntireScan(*first);
  StartEntireScan(*second);
  ASSERT_TRUE(WaitFor([&] { return photographed && !first->executing && !second->executing; }, 60000));
  ASSERT_EQ(owners.size(), 2u);
  EXPECT_NE(owners[0].first, owners[1].first) << "one message over each window";
  for (const auto& [owner, centred] : owners) {
    EXPECT_TRUE(owner == first->windowHandle() || owner == second->windowHandle());
    EXPECT_TRUE(centred);
  }
  EXPECT_EQ(dialogs_.messages, (std::vector<String>{gKestrelmoorLanguageStrings::kText_SalvageSaveResults(),
                                                    gKestrelmoorLanguageStrings::kText_SalvageSaveResults()}));
}

TEST_F(ScanQuestionsScreens, AScanRefusedAfterTheCancelledPasswordDialogSaysWhyOverItsWindow) {
  using namespace gKestrelmoorGlobals1;
  // A sudo that asks for a password nobody gives.
  const testsupport::FakeSudoOnPath fakeSudo(temp_.path() + "sudo", "Pw-never-typed");
  gCDBuild = false;
  gSudo = "sudo ";
  gSudoKill = ";sudo -k";
  gRootPass = kNoPasswordSupplied;
  gDoQuit = false;

  auto window = Open("disk7s1");
  window->rootDevicePath_ = [](const String&) { return String("/dev/fakedisk"); };
  Place(*window, {120, 100});
  ASSERT_TRUE(WaitFor([&] { return Shown(*window); }));
  const String expected = ShellTexts::PasswordDialogCancelled(ScanTexts::ScanTask());

  // The password dialog, over the scan window: Cancel.
  QWindow* passwordOwner = nullptr;
  TestHooks::AnswerNextModal([&](Window& dialog) {
    passwordOwner = OwnerOf(dialog);
    dialog.Get<PushButton>("pb", 0)->Push();
  });
  // The reason, photographed over its window, then answered.
  String told;
  QWindow* toldOver = nullptr;
  bool centred = false;
  TestHooks::AnswerNextModalOf<gDialogWindow>([&](gDialogWindow& dialog) {
    QPointer<gDialogWindow> held(&dialog);
    OnceShown({held.data()}, [&, held] {
      GrabFromServerThen(*held, [&, held](const QImage&) {
        SaveScreen("scan-refused-password-dialog-cancelled.png");
        told = held->Get<StaticText>("StaticText1")->Text();
        toldOver = OwnerOf(*held);
        centred = CentredOver(*held, *window);
        held->Get<PushButton>("PushButton3", 1)->Push();
      });
    });
  });
  StartEntireScan(*window);
  ASSERT_TRUE(WaitFor([&] { return !told.empty() && !window->executing; }, 60000));
  EXPECT_EQ(told, expected);
  EXPECT_EQ(passwordOwner, window->windowHandle());
  EXPECT_EQ(toldOver, window->windowHandle());
  EXPECT_TRUE(centred);
  EXPECT_TRUE(gDoQuit);

  // The next try says the same at once: no password dialog comes again.
  dialogs_.AnswerNext();
  StartEntireScan(*window);
  ASSERT_TRUE(WaitFor([&] { return !dialogs_.messages.empty() && !window->executing; }, 60000));
  EXPECT_EQ(dialogs_.messages, std::vector<String>{expected});
  const std::vector<String> titles = TestHooks::ModalTitles();
  ASSERT_EQ(titles.size(), 3u);  // the password dialog, then the reason twice
  EXPECT_EQ(std::count(titles.begin(), titles.end(), titles.front()), 1) << "one password dialog in all";
}

}  // namespace
