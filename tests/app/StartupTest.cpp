/*
 * Runs the application's opening and ending inside the test process and checks the trace of steps,
 * the globals left behind, the menu bar and the file types. Run blocks in the event loop, so
 * whatever a test does midway is arranged beforehand: TestHooks answers the next modal window, and
 * OnceStarted waits for gDoneStartup. AppTestState has to come before Startup::_Startup, because
 * it clears the trace that the start steps are added to. Menu captions can carry over from one
 * test to the next.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <set>
#include <QCoreApplication>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/FileTypes.h"
#include "app/GlobalInitialise.h"
#include "app/MenuBar1.h"
#include "app/MyApp.h"
#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "app/StartupWindow.h"
#include "core/App.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/Paths.h"
#include "platform/ShellCommand.h"
#include "platform/gui/Controls.h"
#include "platform/gui/TestHooks.h"
#include "ui/main/Window1.h"

using namespace gKestrelmoorGlobals1;
namespace L = gKestrelmoorLanguageStrings;

namespace {

// Copies the trace into standard strings, which compare directly with the expected lists and print
// readably when a check fails.
std::vector<std::string> Steps() {
  std::vector<std::string> steps;
  for (const String& step : StartupTrace::Steps()) steps.push_back(step.bytes());
  return steps;
}

// Closes the splash as soon as it shows, so a run needs no 3-second wait.
void CloseSplashAtOnce() {
  // The hook serves one modal window, and in these runs the splash is the first to open. It has to
  // be set before the call that shows it.
  TestHooks::AnswerNextModal([](Window& window) { window.Close(); });
}

// Answers the quit question with its first (Quit) or second (Cancel) button.
void AnswerQuitQuestion(bool quit, std::vector<String>* asked = nullptr) {
  // Captured by value because the answer runs long after this function has returned. The vector
  // behind the pointer belongs to the test and must live until the question has been answered.
  TestHooks::AnswerNextModal([quit, asked](Window& dialog) {
    if (asked) {
      if (auto text = dialog.Get<StaticText>("StaticText1")) asked->push_back(text->Text());
    }
    // The buttons share the name PushButton3 and differ by index: 1 confirms, 0 cancels.
    if (auto button = dialog.Get<PushButton>("PushButton3", quit ? 1 : 0)) button->Push();
  });
}

// Runs action once the main window is up (the opening has finished), from
// the running event loop; a run that never gets there is ended after a while
// so the test fails instead of hanging.
void OnceStarted(std::function<void()> action) {
  // On the heap, because OnceStarted returns before Run starts the event loop that makes the timer
  // fire.
  auto* poll = new QTimer(QCoreApplication::instance());
  auto* waited = new int(0);
  QObject::connect(poll, &QTimer::timeout, [poll, waited, action = std::move(action)] {
    if (gDoneStartup) {
      poll->deleteLater();
      delete waited;
      action();
    } else if (++(*waited) > 2000) {
      poll->deleteLater();
      delete waited;
      // Reached after 2000 ticks of 10 ms, about 20 seconds. With gDoQuit set the end asks no
      // question that nobody would answer, and status 2 fails the test's check for 0.
      gDoQuit = true;
      Application::Quit(2);
    }
  });
  poll->start(10);
}

// The slash follows the escaped path, so a program's name can be joined directly to this word.
String ResourcesWord() { return Str_EscapeChars(FolderItem(ResourcesFolderPath()).POSIXPath()) + "/"; }

}  // namespace

// The whole run in this process: start steps in order, the main window, a
// confirmed close of the main window, and the end steps.
TEST(Startup, RunOpensTheMainWindowAndQuitsThroughItsClose) {
  AppTestState state;
  Startup::_Startup();
  auto* app = AppAs<MyApp>();
  ASSERT_NE(app, nullptr);

  CloseSplashAtOnce();
  std::vector<String> asked;
  bool sawMainWindow = false;
  OnceStarted([&] {
    auto window = Window1::Instance();
    sawMainWindow = window->IsOpen() && gDoneStartup;
    // Has to be set before Close, which asks its question and gets the answer before it returns.
    AnswerQuitQuestion(true, &asked);
    window->Close();
  });
  const int status = app->Run();

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(sawMainWindow);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].bytes(), "Are you sure you wish to quit the program ?");
  // The order shows what depends on what. The preferences are read before the splash appears, and
  // the opening waits for the splash to close before it sets the command paths and makes the main
  // window. The preferences are written last, after Event_Close. gCDBuild is false because
  // AppTestState has put a sudo file in place.
  const std::vector<std::string> expected = {"_Startup",
                                             "_InitFileTypes",
                                             "_NewAppInstance",
                                             "_ApplicationAddMenuHandlers",
                                             "Event_Open",
                                             "gDrives",
                                             "MaskDrivePictures",
                                             "Global_Initialise",
                                             "gCDBuild=false",
                                             "Separators",
                                             "AppleAbout",
                                             "Global_CheckPrefs",
                                             "gStartupWindow",
                                             "gStartupWindow closed",
                                             "Application_SetCLIPaths",
                                             "Global_CheckET",
                                             "Window1",
                                             "gDoneStartup",
                                             "Event_Close",
                                             "Salvage_RemovePreview",
                                             "Global_WritePrefs"};
  EXPECT_EQ(Steps(), expected);

  // What the opening left behind.
  ASSERT_NE(gDriveFunctions::gDrives, nullptr);
  EXPECT_EQ(gDriveFunctions::gDrives->GetItemCount(), -1);
  for (auto picture : {InternalImage(), ExternalImage(), applefree(), UnMountedImage(), RemovableImage()}) {
    ASSERT_NE(picture, nullptr) << "the build's Resources hold the drive pictures";
    EXPECT_TRUE(picture->HasMask());
  }
  EXPECT_EQ(AppleAbout()->Text().bytes(), "About Lanternquay");
  // With no preferences file the web check is on, so the item offers to disable it.
  EXPECT_EQ(FileWebCheck()->Text().bytes(), "Disable Web Check");
  // AppTestState emptied these three strings, so their values come from this run's opening.
  EXPECT_EQ(cr.bytes(), "\r");
  EXPECT_EQ(colon.bytes(), " : ");
  EXPECT_EQ(comma.bytes(), ", ");
  EXPECT_TRUE(QFile::exists(state.PrefsFile()));
  EXPECT_TRUE(Window1::Instance()->IsClosed() || !Window1::Instance()->IsOpen());
}

TEST(Startup, CancellingTheQuitQuestionKeepsTheMainWindow) {
  AppTestState state;
  Startup::_Startup();
  CloseSplashAtOnce();
  bool stayedOpen = false;
  OnceStarted([&] {
    auto window = Window1::Instance();
    AnswerQuitQuestion(false);
    window->Close();
    // Noted before the second question, because the run ends after that one and the window goes
    // with it.
    stayedOpen = window->IsOpen();
    // Quit through the menu then: the question comes again.
    AnswerQuitQuestion(true);
    // A hook answers one modal window only, so the second question has been given an answer of its
    // own.
    App()->GetMenuBar()->Choose("FileQuit");
  });
  EXPECT_EQ(AppAs<MyApp>()->Run(), 0);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Steps().back(), "Global_WritePrefs");
}

// The run must end before the main window exists (no device, no sudo
// rights): no main window, yet the end steps still run.
TEST(Startup, QuitRequestedDuringOpeningShowsNoMainWindow) {
  AppTestState state;
  Startup::_Startup();
  TestHooks::AnswerNextModal([](Window& window) {
    // Plays a start-up step that gives up: the flag is set while the splash is still open, so the
    // opening finds it before it comes to the main window.
    gDoQuit = true;
    window.Close();
  });
  // A requested end is no failure. The status is 0 and the preferences are still written, although
  // gDoneStartup never became true.
  EXPECT_EQ(AppAs<MyApp>()->Run(), 0);
  EXPECT_FALSE(gDoneStartup);
  const std::vector<std::string> steps = Steps();
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "Window1"), steps.end());
  EXPECT_EQ(steps.back(), "Global_WritePrefs");
  EXPECT_TRUE(QFile::exists(state.PrefsFile()));
}

// An exception in the opening must not leave a process without a window.
TEST(Startup, ExceptionDuringOpeningEndsTheRunWithFailure) {
  AppTestState state;
  Startup::_Startup();
  App()->SetMenuBar(nullptr);  // the About caption then has no menu bar to reach
  const int status = AppAs<MyApp>()->Run();
  // Put back right after the run, ahead of the checks, so that later tests find the menu bar again
  // whatever happens here.
  App()->SetMenuBar(MenuBar1::Get());
  EXPECT_NE(status, 0);
  EXPECT_TRUE(AppAs<MyApp>()->StartupFailed());
  const std::vector<std::string> steps = Steps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "StartupFailed"), steps.end());
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "Window1"), steps.end());
}

TEST(Startup, CommandPrefixesInBothModes) {
  // Boot-disc mode drops sudo, the nice prefix and the closing "sudo -k", and leaves just the
  // resources path. In normal mode nice sits behind sudo, as a negative value such as -10 needs
  // root's rights.
  const struct {
    bool bootDisc;
    std::string sudo, cliRoot, sudoKill;
  } cases[] = {
      {false, "sudo ", "nice -n -10 " + ResourcesWord().bytes(), ";sudo -k"},
      {true, "", ResourcesWord().bytes(), ""},
  };
  for (const auto& c : cases) {
    AppTestState state;
    Startup::_Startup();
    // Comes after the state, whose constructor chooses normal mode, and before Global_Initialise,
    // which derives gCDBuild from the presence of the sudo program.
    state.SetBootDisc(c.bootDisc);
    // Global_Initialise shows the splash, so it needs this answer even without a full run.
    CloseSplashAtOnce();
    Global_Initialise();
    EXPECT_EQ(gCDBuild, c.bootDisc);
    EXPECT_EQ(gSudo.bytes(), c.sudo);
    EXPECT_EQ(gCLIRoot.bytes(), c.cliRoot);
    EXPECT_EQ(gSudoKill.bytes(), c.sudoKill);
    // The same folder as in gCLIRoot but without shell quoting, alike in both modes. The check
    // that follows cuts gCLIRoot at the opening $' so that the nice prefix falls away and the path
    // alone goes to cd.
    EXPECT_EQ(ShellModule::gCLIPath.bytes(), FolderItem(ResourcesFolderPath()).POSIXPath().bytes() + "/");
    // The resources word is one shell word that names the folder.
    EXPECT_EQ(ShellCommand::Run("cd " + gCLIRoot.mid(gCLIRoot.find("$'")) + " && pwd").output.trim().bytes(),
              FolderItem(ResourcesFolderPath()).POSIXPath().bytes());
    // Initialising only reads the preferences; the file first appears when a run ends.
    EXPECT_EQ(QFile::exists(state.PrefsFile()), false);
  }
}

TEST(Startup, MenuBarHoldsEveryItemBoundByName) {
  AppTestState state;
  Startup::_Startup();
  MenuBar* bar = App()->GetMenuBar();
  ASSERT_EQ(bar, MenuBar1::Get());
  const struct {
    const char *menu, *item, *caption, *shortcut;
    MenuItem::Kind kind;
    bool autoEnable;
  } rows[] = {
      {"FileMenu", "FileOpen", "Open", "Cmd+O", MenuItem::Plain, true},
      {"FileMenu", "FileSave", "Save", "Cmd+S", MenuItem::Plain, true},
      {"FileMenu", "FileClose", "Close", "Cmd+W", MenuItem::Plain, true},
      {"FileMenu", "FileRescan", "Rescan", "Cmd+R", MenuItem::Plain, true},
      {"FileMenu", "FileWebCheck", "Web Check", "", MenuItem::Plain, true},
      {"FileMenu", "FileQuit", "Quit", "Cmd+Q", MenuItem::Quit, true},
      {"EditMenu", "EditUndo", "Undo", "Cmd+Z", MenuItem::Plain, true},
      {"EditMenu", "UntitledMenu1", "-", "", MenuItem::Plain, true},
      {"EditMenu", "EditCut", "Cut", "Cmd+X", MenuItem::Plain, true},
      {"EditMenu", "EditCopy", "Copy", "Cmd+C", MenuItem::Plain, true},
      {"EditMenu", "EditPaste", "Paste", "Cmd+V", MenuItem::Plain, true},
      {"EditMenu", "EditClear", "Clear", "", MenuItem::Plain, true},
      {"EditMenu", "UntitledMenu0", "-", "", MenuItem::Plain, true},
      {"EditMenu", "EditSelectAll", "Select All", "Cmd+A", MenuItem::Plain, true},
      {"HelMenu", "HelpMenu", "Show Help", "Cmd+?", MenuItem::Plain, true},
      {"HelMenu", "AppleAbout", "", "", MenuItem::ApplicationMenu, true},
      {"HelMenu", "UntitledMenu4", "-", "", MenuItem::ApplicationMenu, true},
      {"HelMenu", "HelpVisitWebsite", "Visit the Kestrelmoor website", "", MenuItem::Plain, true},
      {"HelMenu", "UntitledMenu3", "-", "", MenuItem::ApplicationMenu, false},
  };
  ASSERT_EQ(bar->Menus().size(), 3u);
  EXPECT_EQ(bar->Menus()[0]->Text().bytes(), "File");
  EXPECT_EQ(bar->Menus()[1]->Text().bytes(), "Edit");
  EXPECT_EQ(bar->Menus()[2]->Text().bytes(), "Help");
  // Counts the rows seen so far for each menu, which gives the next row its expected place.
  std::map<std::string, int> position;
  for (const auto& row : rows) {
    Menu* menu = bar->FindMenu(row.menu);
    ASSERT_NE(menu, nullptr) << row.menu;
    // A menu's first row finds no entry, which the map creates as 0. In FileMenu, FileOpen is thus
    // expected at 0 and FileSave at 1, so the order of the rows is checked along with their
    // contents.
    const int index = position[row.menu]++;
    // Stops the test before ItemAt is asked for a place the menu does not have.
    ASSERT_LT(index, menu->Count()) << row.item;
    MenuItem* item = menu->ItemAt(index);
    EXPECT_EQ(item->Name().bytes(), row.item);
    if (std::string(row.item) == "FileWebCheck") {
      // An earlier run in this process may have set it as the opening does.
      const std::set<std::string> captions = {row.caption, L::kCaption_DisableWebCheck().bytes(),
                                              L::kCaption_EnableWebCheck().bytes()};
      EXPECT_TRUE(captions.count(item->Text().bytes())) << item->Text().bytes();
    } else if (std::string(row.item) != "AppleAbout") {
      // AppleAbout is left out because the opening sets its caption too, so an earlier test may
      // have filled in what the row shows as empty.
      EXPECT_EQ(item->Text().bytes(), row.caption) << row.item;
    }
    EXPECT_EQ(item->KeyboardShortcut().bytes(), row.shortcut) << row.item;
    EXPECT_EQ(item->ItemKind(), row.kind) << row.item;
    EXPECT_EQ(item->AutoEnable(), row.autoEnable) << row.item;
  }
  // By now each count is the number of rows for that menu: 6 for FileMenu, 8 for EditMenu and 5
  // for HelMenu. An item missing from the table makes its menu longer than that and fails here.
  for (const auto& [menu, count] : position) EXPECT_EQ(bar->FindMenu(menu)->Count(), count) << menu;
  // "HelpMenu" names the Show Help item; the menu itself is "HelMenu".
  EXPECT_EQ(bar->FindMenu("HelpMenu"), nullptr);
  EXPECT_EQ(bar->Item("HelpMenu")->Text().bytes(), "Show Help");

  // The application's four commands, chosen by name.
  TestHooks::RecordDesktopOpens(true);
  bar->Choose("HelpVisitWebsite");
  bar->Choose("HelpMenu");
  // Opens are recorded in the order of the choices, so the website comes first and the help page
  // second.
  ASSERT_EQ(TestHooks::DesktopOpens().size(), 2u);
  EXPECT_TRUE(TestHooks::DesktopOpens()[0].startsWith("https://"));
  EXPECT_TRUE(TestHooks::DesktopOpens()[1].endsWith("HelpFiles/index.html"));
  gDoQuit = true;
  bar->Choose("HelpMenu");
  EXPECT_EQ(TestHooks::DesktopOpens().size(), 2u) << "no help once the run is ending";
  gDoQuit = false;

  // Without this the window would act as the splash and close itself.
  gDoneStartup = true;
  bar->Choose("AppleAbout");
  auto about = gStartupWindow::Instance();
  EXPECT_TRUE(about->IsOpen());
  // Not being modal, the window lets Choose return while it is still open, so the same command can
  // be chosen again.
  EXPECT_FALSE(about->IsModal());
  // Chosen again while open: the same window comes to the front.
  bar->Choose("AppleAbout");
  EXPECT_EQ(gStartupWindow::Instance(), about);
  about->Close();
}

TEST(Startup, DocumentFileTypes) {
  // Called directly, since the file types need neither an application object nor a prepared state.
  FileTypes::_Initialize();
  const struct {
    const FileType* type;
    const char *name, *extensions, *macType, *macCreator;
  } rows[] = {
      {&FileTypes::pDiskimage, "diskimage", ".dmg", "devi", "ddsk"},
      {&FileTypes::pResult, "Result", ".btr", "past", "Vnpd"},
      {&FileTypes::pHtml, "html", ".html", "", ""},
      {&FileTypes::pTestFile, "TestFile", "", "", ""},
      {&FileTypes::pTextPlain, "text/plain",
       ".asc;.ascii;.bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt", "TEXT", "????"},
      {&FileTypes::pSpecialAny, "special/any", "", "????", "????"},
      {&FileTypes::pKestrelmoorVolumeArchive, "Kestrelmoor Volume Archive", ".dat", "volA", "qvTm"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.type->Name.bytes(), row.name);
    EXPECT_EQ(row.type->Extensions.bytes(), row.extensions);
    EXPECT_EQ(row.type->MacType.bytes(), row.macType);
    EXPECT_EQ(row.type->MacCreator.bytes(), row.macCreator);
    // Looks the name up in capitals, so the search has to ignore letter case. The pointers are
    // compared, so Find must return the very object and not a copy.
    EXPECT_EQ(FileTypes::Find(String(row.name).upper()), row.type);
  }
  // The filter turns the extension ".dat" into the pattern "*.dat" behind the type's name.
  EXPECT_EQ(FileTypes::pKestrelmoorVolumeArchive.DialogFilter().bytes(), "Kestrelmoor Volume Archive (*.dat)");
  EXPECT_EQ(FileTypes::pTextPlain.ExtensionList().size(), 17u);
  EXPECT_NE(FileTypes::pTextPlain.DialogFilter().find("*.txt"), 0);
  // TestFile exists but has no extensions, so it gives no filter, just like a name that is not
  // known at all.
  EXPECT_TRUE(FileTypes::DialogFilters("TestFile").empty());
  EXPECT_TRUE(FileTypes::DialogFilters("no such type").empty());
  EXPECT_EQ(FileTypes::Find("no such type"), nullptr);
}
