/*
 * Builds a fixed-size window of three pictures and three centred lines of text, and closes it on a
 * key, a click, File Close or a timer. The constructor lays out the controls, binds their events
 * and starts the first timer; opening the window may start the second, which asks for a log file.
 * Both timers are turned off when the window closes. The outcome of the question goes into global
 * state, not into the window.
 */
#include "app/StartupWindow.h"

#include <QTimer>

#include "app/FileTypes.h"
#include "core/FileSystem.h"
#include "app/Preferences.h"
#include "core/App.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "core/SubAppGlobals.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Picture.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

WindowDesign TheDesign() {
  return WindowDesign{.title = SubAppGlobals::kApplication_Name(),
                      .width = 600,
                      .height = 250,
                      .resizable = false,
                      .frame = Frame::MovableModal,
                      .placement = Placement::MainScreen,
                      .closeBox = true,
                      .minimizeBox = true,
                      .zoomBox = false,
                      .backColor = 0xFFFFFF};
}

// The layout assumes the 600-pixel width of TheDesign. Canvas1 is centred on it: 236 + 128 / 2 =
// 300. The labels span the full width, so centring their text centres it in the window. The
// pictures end at 36 + 128 = 164, just above the first label at 168. The names given here are the
// ones the constructor binds and Event_Open looks up.
std::vector<ControlDesign> TheControls() {
  const auto label = [](const char* name, int top, const String& text, bool bold, bool multiline) {
    return ControlDesign{.name = name,
                         .kind = ControlKind::StaticText,
                         .left = 0,
                         .top = top,
                         .width = 600,
                         .height = 20,
                         .fontName = "SmallSystem",
                         .bold = bold,
                         .textColor = 0x000000,
                         .align = Align::Center,
                         .multiline = multiline,
                         .caption = text};
  };
  return {
      {.name = "Canvas1", .kind = ControlKind::Canvas, .left = 236, .top = 36, .width = 128, .height = 128},
      label("StaticText1", 168, SubAppGlobals::kApplication_Name(), true, false),
      label("StaticText2", 183, PreferencesModule1::kBuiltInVersion, false, false),
      label("StaticText3", 220, L::kText_KestrelmoorCopyright(), false, true),
      {.name = "Canvas2", .kind = ControlKind::Canvas, .left = 10, .top = 36, .width = 95, .height = 128},
      {.name = "Canvas3", .kind = ControlKind::Canvas, .left = 496, .top = 36, .width = 95, .height = 128},
  };
}

// Timer actions run straight from the event loop: an exception there goes
// where every other stray exception goes.
std::function<void()> Guarded(std::function<void()> action) {
  return [action = std::move(action)] { EventGuard::Run(action); };
}

}  // namespace

gStartupWindow::gStartupWindow() : Window(TheDesign(), TheControls()) {
  // The window can be built without an application object; it then gets no menu bar.
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());
  Bind("Canvas1", &Canvas::Paint, &gStartupWindow::Canvas1_Paint);
  Bind("Canvas2", &Canvas::Paint, &gStartupWindow::Canvas2_Paint);
  Bind("Canvas3", &Canvas::Open, &gStartupWindow::Canvas3_Open);
  Bind("Canvas3", &Canvas::Paint, &gStartupWindow::Canvas3_Paint);
  // A click on the pictures closes the window as a click on its background.
  for (const char* canvas : {"Canvas1", "Canvas2", "Canvas3"}) {
    Bind(canvas, &Canvas::MouseDown, &gStartupWindow::Canvas_MouseDown);
  }
  AddMenuHandler("FileClose", &gStartupWindow::_FileClose_Action);

  timer1_.SetAction(Guarded([this] { Timer1_Action(); }));
  timer1_.SetPeriod(3000);
  // The 3 seconds count from construction, not from opening.
  timer1_.SetMode(Timer::kModeSingle);
  timer2_.SetAction(Guarded([this] { Timer2_Action(); }));
  timer2_.SetPeriod(1000);
  // Stays off until Event_Open sees both modifier keys. Its 1 second is shorter than the first
  // timer's 3, so the log question comes before the splash would close itself.
  timer2_.SetMode(Timer::kModeOff);
}

gStartupWindow::~gStartupWindow() = default;

void gStartupWindow::Event_Open() {
  // The keys are read at this moment only; pressing them after the window has opened starts
  // nothing.
  if (Keyboard::ControlKey() && Keyboard::ShiftKey()) timer2_.SetMode(Timer::kModeSingle);
  if (auto copyright = Get<StaticText>("StaticText3")) copyright->SetText(L::kText_KestrelmoorCopyright());
}

void gStartupWindow::Event_Close() {
  // A window closed before its log question came asks nothing.
  timer1_.SetMode(Timer::kModeOff);
  timer2_.SetMode(Timer::kModeOff);
}

bool gStartupWindow::Event_KeyDown(const String& key) {
  // Modifier keys alone (Control and Shift held for the log switch) type
  // nothing and do not close the window.
  if (key.empty()) return false;
  Close();
  return false;
}

bool gStartupWindow::Event_MouseDown(int x, int y) {
  (void)x, (void)y;
  Close();
  return false;
}

bool gStartupWindow::Canvas_MouseDown(Canvas& canvas, int x, int y) {
  (void)canvas;
  // Goes through the window's own handler, so both kinds of click keep behaving alike.
  return Event_MouseDown(x, y);
}

bool gStartupWindow::_FileClose_Action() {
  Close();
  return true;
}

void gStartupWindow::Canvas1_Paint(Canvas& canvas, Graphics& g) {
  (void)canvas;
  PicturePtr icon = buttonicon();
  // Without an icon the canvas is left unpainted.
  if (!icon) return;
  // The icon through its mask, so the mask decides what covers the white.
  auto composed = Picture::New(icon->Width(), icon->Height(), 32);
  if (PicturePtr mask = buttoniconmask()) composed->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0);
  composed->GetGraphics().DrawPicture(icon.get(), 0, 0);
  g.DrawPicture(composed.get(), 0, 0);
}

void gStartupWindow::Canvas2_Paint(Canvas& canvas, Graphics& g) {
  (void)canvas;
  if (PicturePtr picture = iconmac()) g.DrawPicture(picture.get(), 0, 0);
}

void gStartupWindow::Canvas3_Open(Canvas& canvas) { canvas.SetVisible(true); }

void gStartupWindow::Canvas3_Paint(Canvas& canvas, Graphics& g) {
  (void)canvas;
  if (PicturePtr picture = iconuniversal()) g.DrawPicture(picture.get(), 0, 0);
}

void gStartupWindow::Timer1_Action() {
  // The flag is read when the timer fires, not when it was set. Once start-up is done the window
  // stays, and as the timer runs once, nothing here closes it later.
  if (!gKestrelmoorGlobals1::gDoneStartup) Close();
}

void gStartupWindow::Timer2_Action() {
  using namespace gKestrelmoorGlobals1;
  // The dialog runs its own event loop, in which Timer1 may close this
  // window; it must outlive the question.
  const std::shared_ptr<Window> hold = shared_from_this();
  FileDialogOptions options;
  options.actionCaption = L::kCaption_Save();
  options.cancelCaption = L::kCaption_Cancel();
  options.filters = FileTypes::DialogFilters("text/plain");
  const FolderItem start = gKestrelmoorGlobals1::FS_GetOutputDefaultFolder();
  // Without a default output folder the dialog gets no initial folder from here.
  if (!start.IsNull()) options.initialFolder = start.POSIXPath();
  options.suggestedName = SubAppGlobals::kApplication_Name() + " Logs";
  const String chosen = Dialogs::SaveFile(options);
  // Cancelling gives an empty path and so a null item, which sends the log to the screen instead.
  // A chosen path leaves gLogToScreen as it was.
  logfilestream = chosen.empty() ? FolderItem() : FolderItem(chosen);
  if (logfilestream.IsNull()) gLogToScreen = true;
}
