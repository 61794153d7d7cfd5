/*
 * Shows a message in a modal window and reports whether the default button was chosen. The global
 * functions measure the text first, because the window's height must be known when it is set up;
 * Constructor then fills the controls, enters the modal wait and returns once the window has
 * closed. The button and key handlers store the answer in result before they close, and the caller
 * reads it afterwards. A shared list of open dialogs decides which one may take the front back.
 */
#include "core/DialogWindow.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Application.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "core/SubAppGlobals.h"
#include "platform/gui/Picture.h"

namespace {

constexpr int kIconSize = 128;

// The dialogs open at this moment, oldest first. Only the latest one takes
// the front back when it loses it: with a dialog opened from inside another
// one's wait, the two would otherwise keep taking the front from each other.
std::vector<gDialogWindow*>& OpenDialogs() {
  static std::vector<gDialogWindow*> dialogs;
  return dialogs;
}

}  // namespace

WindowDesign gDialogWindow::Design() {
  return {.title = SubAppGlobals::kApplication_Name(),
          .width = 300,
          .height = 220,
          .minWidth = 300,
          .minHeight = 205,
          .maxWidth = 32000,
          .maxHeight = 32000,
          .resizable = false,
          .frame = Frame::MovableModal,
          // Over the window it speaks for: with several scan windows open, a
          // message centred on the screen would not say whose it is.
          .placement = Placement::OverParent,
          .closeBox = false,
          .minimizeBox = true,
          .zoomBox = false,
          .backColor = 0xFFFFFF};
}

std::vector<ControlDesign> gDialogWindow::Controls() {
  using K = ControlKind;
  // Both buttons share one name and are told apart by index: 1 confirms, 0 declines. The canvas
  // starts at 86, which is (300 - 128) / 2, the same place CentreIcon works out for the initial
  // width.
  return {
      {.name = "StaticText1",
       .kind = K::StaticText,
       .left = 10,
       .top = 145,
       .width = 280,
       .height = 25,
       .locks = Lock::All,
       .fontName = "SmallSystem",
       .textColor = 0x000000,
       .align = Align::Center,
       .multiline = true},
      {.name = "Canvas1",
       .kind = K::Canvas,
       .left = 86,
       .top = 9,
       .width = kIconSize,
       .height = kIconSize,
       .locks = Lock::None,
       .acceptFocus = false,
       .eraseBackground = true},
      {.name = "PushButton3",
       .index = 1,
       .kind = K::PushButton,
       .left = 160,
       .top = 175,
       .width = 130,
       .height = 30,
       .locks = Lock::Bottom,
       .fontName = "SmallSystem",
       .caption = gKestrelmoorLanguageStrings::kCaption_OK(),
       .isDefault = true},
      {.name = "PushButton3",
       .index = 0,
       .kind = K::PushButton,
       .left = 10,
       .top = 175,
       .width = 130,
       .height = 30,
       .locks = Lock::Bottom,
       .fontName = "SmallSystem",
       .caption = gKestrelmoorLanguageStrings::kCaption_Cancel(),
       .isCancel = true},
  };
}

gDialogWindow::gDialogWindow() : Window(Design(), Controls()) {
  // The application's one menu bar, so File > Close reaches the dialog.
  if (Application* app = Application::Current()) SetMenuBar(app->GetMenuBar());
  Bind("Canvas1", &Canvas::Paint, &gDialogWindow::Canvas1_Paint);
  Bind("PushButton3", &PushButton::Action, &gDialogWindow::PushButton3_Action);
  AddMenuHandler("FileClose", &gDialogWindow::_FileClose_Action);
}

void gDialogWindow::Constructor(const String& message, int height, const String& caption1, const String& caption2) {
  Ref<PushButton> second = Get<PushButton>("PushButton3", 0);
  // The OK caption as caption2 stands for "no second button". The button is then disabled as well
  // as hidden, and the window keeps it, so lookups by index 0 still work.
  if (caption2 != gKestrelmoorLanguageStrings::kCaption_OK()) {
    second->SetEnabled(true);
    second->SetVisible(true);
    second->SetCaption(caption2);
  } else {
    second->SetEnabled(false);
    second->SetVisible(false);
  }
  Get<PushButton>("PushButton3", 1)->SetCaption(caption1);
  Get<StaticText>("StaticText1")->SetText(message);
  // The buttons are locked to the bottom and the label to all sides, so the extra height goes to
  // the message.
  SetHeight(height);
  CentreIcon();

  // The dialog must be listed before the wait starts, since Event_Deactivate looks for it at the
  // end of the list while ShowModal runs. Event_Close removes it too; erasing a pointer that is no
  // longer there does nothing.
  OpenDialogs().push_back(this);
  ShowModal();
  std::erase(OpenDialogs(), this);
}

// The icon through its mask over the white window.
void gDialogWindow::Canvas1_Paint(Canvas& canvas, Graphics& g) {
  // Mask and icon are each scaled to the canvas size, so they line up even if their own sizes
  // differ.
  PicturePtr composed = Picture::New(canvas.Width(), canvas.Height(), 32);
  if (PicturePtr mask = iconactionmask()) {
    composed->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0, composed->Width(), composed->Height(), 0, 0,
                                                mask->Width(), mask->Height());
  } else {
    // Without its mask the icon shows whole rather than not at all.
    composed->Mask()->GetGraphics().ForeColor = RGB(0, 0, 0);
    composed->Mask()->GetGraphics().FillRect(0, 0, composed->Width(), composed->Height());
  }
  if (PicturePtr icon = iconaction()) {
    composed->GetGraphics().DrawPicture(icon.get(), 0, 0, composed->Width(), composed->Height(), 0, 0, icon->Width(),
                                        icon->Height());
  }
  g.DrawPicture(composed.get(), 0, 0);
}

void gDialogWindow::PushButton3_Action(PushButton& button) {
  result = button.Index() == 1;
  Close();
}

bool gDialogWindow::Event_KeyDown(const String& key) {
  // A key text that is not exactly one character becomes 0 and matches none of the codes below. 13
  // is Return, 3 Enter and 27 Escape.
  const unsigned char code = key.len() == 1 ? key.at(0) : 0;
  if (code == 13 || code == 3) {
    result = true;
    Close();
  } else if (code == 27) {
    // Also when the second button is hidden.
    result = false;
    Close();
  }
  return false;
}

bool gDialogWindow::_FileClose_Action() {
  // result is left as it was, false unless something set it, so closing from the menu counts as
  // declining.
  Close();
  return false;
}

void gDialogWindow::Event_Deactivate() {
  // A window that is already closed must not be brought back by losing the front.
  if (!IsOpen()) return;
  const auto& open = OpenDialogs();
  // When dialog A opens dialog B, A is deactivated but B is last in the list, so A stays behind.
  if (!open.empty() && open.back() != this) return;
  Show();
}

void gDialogWindow::Event_Resized() { CentreIcon(); }
void gDialogWindow::Event_Resizing() { CentreIcon(); }

void gDialogWindow::Event_Close() { std::erase(OpenDialogs(), this); }

void gDialogWindow::CentreIcon() {
  Ref<Canvas> icon = Get<Canvas>("Canvas1");
  if (!icon) return;
  // The halves are taken as doubles and the fraction dropped at the end: a width of 301 gives
  // 150.5 - 64 = 86.5, so 86.
  icon->SetLeft(static_cast<int>(Width() / 2.0 - icon->Width() / 2.0));
}

namespace gDialogFunctions {

int DialogHeightForWidth(double width) {
  // Written as a negation so that NaN lands here too, along with zero and negative widths.
  if (!(width > 0)) return 220;
  // The window's own limit; also keeps an absurd width from overflowing.
  return static_cast<int>(std::min(32000.0, 220.0 + 20.0 * std::ceil(width / 280.0)));
}

double MessageWidth(const String& message) {
  // Measuring needs a Graphics but no window, so this can run before the dialog exists. The font
  // must match the label's, or the height would not fit the text.
  PicturePtr scratch = Picture::New(300, 205, 32);
  Graphics& g = scratch->GetGraphics();
  g.TextFont = "SmallSystem";
  g.TextSize = 0;
  return g.StringWidth(message);
}

int DialogHeightForMessage(const String& message) {
  QString text = message.toQString();
  // CRLF goes first; otherwise the next replacement would turn it into two line breaks and count
  // an empty line too many.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() <= 1) return DialogHeightForWidth(MessageWidth(message));
  double steps = 0;
  // Three lines measuring 100, 0 and 300 pixels count 1 + 1 + 2 = 4 steps, which makes the height
  // 300.
  for (const QString& line : lines) steps += std::max(1.0, std::ceil(MessageWidth(String::FromQString(line)) / 280.0));
  return static_cast<int>(std::min(32000.0, 220.0 + 20.0 * steps));
}

bool Global_Dialog(const String& message, const String& caption1, const String& caption2) {
  const int height = DialogHeightForMessage(message);
  // The local handle outlives the modal wait, so result can still be read after the window has
  // closed.
  auto dialog = Window::New<gDialogWindow>();
  dialog->Constructor(message, height, caption1, caption2);
  return dialog->result;
}

bool Global_Dialog(const String& message) {
  return Global_Dialog(message, gKestrelmoorLanguageStrings::kCaption_OK(), gKestrelmoorLanguageStrings::kCaption_OK());
}

}  // namespace gDialogFunctions
