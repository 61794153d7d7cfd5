#include "ui/main/Window1.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/App.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/SubAppGlobals.h"
#include "platform/gui/Application.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

WindowDesign TheDesign() {
  return WindowDesign{.title = SubAppGlobals::kApplication_Name(),
                      .width = 400,
                      .height = 560,
                      .resizable = false,
                      .frame = Frame::Document,
                      .placement = Placement::MainScreen,
                      .zoomBox = false};
}

std::vector<ControlDesign> TheControls() {
  return {
      {.name = "StaticText1",
       .kind = ControlKind::StaticText,
       .left = 5,
       .top = 155,
       .width = 390,
       .height = 20,
       .fontName = "System",
       .fontSize = 12,
       .bold = true,
       .underline = true,
       .textColor = 0x000000,
       .align = Align::Center,
       .caption =
           L::kCaption_WelcomeToApplicationName().replaceAll("#kApplication_Name", SubAppGlobals::kApplication_Name())},
  };
}

}  // namespace

Window1::Window1() : Window(TheDesign(), TheControls()) {
  if (AppBase* app = App()) SetMenuBar(app->GetMenuBar());
  AddMenuHandler("FileClose", &Window1::_FileClose_Action);
}

bool Window1::Event_CancelClose(bool appQuitting) {
  (void)appQuitting;
  if (gKestrelmoorGlobals1::gDoQuit) return false;
  return !gDialogFunctions::Global_Dialog(L::kCaption_Areyousureyouwishtoquit(), L::kCaption_Quit(),
                                          L::kCaption_Cancel());
}

void Window1::Event_Close() {
  // The quit closes every window, this one included; it runs once this
  // window has finished closing.
  QTimer::singleShot(0, QCoreApplication::instance(), [] { Application::Quit(0); });
}

bool Window1::_FileClose_Action() {
  Close();
  return true;
}
