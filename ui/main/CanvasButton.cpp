/*
 * Draws a picture button off screen in layers and turns mouse presses on it into an Action event.
 * Setup stores the pictures, texts and raw pointers to the window's controls, and links the
 * sub-button back to the button, so a press on either ends in the same event. flag_enabled decides
 * the drawing and whether the mouse is heeded; Disable passes each change of it on to the linked
 * controls.
 */
#include "ui/main/CanvasButton.h"

#include "platform/gui/Cursors.h"

namespace {

constexpr std::chrono::milliseconds kQuickPress{1000};

// A QImage that could not be allocated is null, so a non-null pointer alone does not prove there
// is something to draw on.
bool made(const PicturePtr& picture) { return picture && !picture->Image().isNull(); }

// The whole of source scaled onto the whole of target.
void drawScaled(Graphics& target, const PicturePtr& source, int width, int height) {
  target.DrawPicture(source.get(), 0, 0, width, height, 0, 0, source->Width(), source->Height());
}

}  // namespace

const QCursor* Hand() { return HandCursor(); }

gCanvasButton::gCanvasButton(QWidget* parent) : Canvas(parent) {}

void gCanvasButton::Setup(const PicturePtr& picture, const PicturePtr& pictureMask, const PicturePtr& badge,
                          const PicturePtr& badgeMask, const String& title, const String& text, StaticText* titleLabel,
                          StaticText* textLabel, bool enabled, gCanvasSubButton* subButton) {
  picture_image = picture;
  picture_mask = pictureMask;
  overlay_image = badge;
  overlay_mask = badgeMask;
  // Help tags and the first captions come from the default_ pair, while painting and hovering read
  // the string_ pair, so a later change to string_title shows at the next paint or hover.
  default_title = string_title = title;
  default_text = string_text = text;
  statictext_title = titleLabel;
  statictext_text = textLabel;
  flag_enabled = enabled;
  button_sub = subButton;
  flag_inme = false;

  SetHelpTag(default_text);
  if (statictext_title) {
    statictext_title->SetText(default_title);
    statictext_title->SetEnabled(flag_enabled);
    statictext_title->SetHelpTag(default_text);
  }
  if (button_sub) {
    button_sub->canvasbutton = this;
    button_sub->SetCaption(default_title);
    button_sub->SetEnabled(flag_enabled);
    button_sub->SetHelpTag(default_text);
  }
  Refresh();
}

void gCanvasButton::Disable(bool disable) {
  // The parameter is the inverse of the flag, so unequal values mean nothing changes: an enabled
  // button (true) given disable = false returns here.
  if (flag_enabled != disable) return;
  flag_enabled = !disable;
  if (statictext_title) statictext_title->SetEnabled(flag_enabled);
  if (button_sub) button_sub->SetEnabled(flag_enabled);
  RefreshWindow(*this);
}

void gCanvasButton::DoAction() { Action(*this); }

void gCanvasButton::Event_Paint(Graphics& g) {
  // Without a main picture the badge and title are not drawn either.
  if (!picture_image) return;
  const int width = g.Width(), height = g.Height();
  if (width <= 0 || height <= 0) return;
  auto fill = Picture::New(width, height), mask = Picture::New(width, height), image = Picture::New(width, height);
  if (!made(fill) || !made(mask) || !made(image)) return;

  // The mask picture takes the fill colour where the button's mask is black:
  // black leaves the picture opaque, the grey of a disabled button about a
  // quarter opaque. Without a mask the whole picture shows.
  fill->GetGraphics().ForeColor = flag_enabled ? RGB(0, 0, 0) : RGB(192, 192, 192);
  fill->GetGraphics().FillRect(0, 0, width, height);
  if (picture_mask) drawScaled(fill->Mask()->GetGraphics(), picture_mask, width, height);
  // Drawing fill through its own mask flattens shape and shade into one picture, which then serves
  // as the mask of the final image.
  mask->GetGraphics().DrawPicture(fill.get(), 0, 0);

  drawScaled(image->GetGraphics(), picture_image, width, height);
  image->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0);
  g.DrawPicture(image.get(), 0, 0);

  DrawBadge(g);
  DrawTitle(g);
}

void gCanvasButton::DrawBadge(Graphics& g) {
  if (!overlay_image) return;
  // Halves are cut to whole pixels: a 65-pixel width gives a 32-pixel badge drawn at x = 33, flush
  // with the right edge.
  const int width = static_cast<int>(g.Width() / 2.0), height = static_cast<int>(g.Height() / 2.0);
  if (width <= 0 || height <= 0) return;
  auto badge = Picture::New(width, height);
  if (!made(badge)) return;
  if (overlay_mask)
    badge->Mask()->GetGraphics().DrawPicture(overlay_mask.get(), 0, 0, width, height, 0, 0, overlay_image->Width(),
                                             overlay_image->Height());
  drawScaled(badge->GetGraphics(), overlay_image, width, height);
  g.DrawPicture(badge.get(), g.Width() - width, 0);
}

void gCanvasButton::DrawTitle(Graphics& g) {
  // A label or a sub-button shows the title instead.
  if (string_title.empty() || statictext_title || button_sub) return;
  g.ForeColor = flag_enabled ? RGB(0, 0, 0) : RGB(128, 128, 128);
  g.TextFont = "SmallSystem";
  g.TextSize = 0;
  // A 40-pixel title on a 100-pixel button starts at 50 - 20 = 30.
  const int x = static_cast<int>(g.Width() / 2.0 - g.StringWidth(string_title) / 2.0);
  const int y = static_cast<int>(g.Height() / 2.0 + g.TextHeight() / 2.0 - 3);
  g.DrawString(string_title, x, y);
}

bool gCanvasButton::Event_MouseDown(int x, int y) {
  (void)x, (void)y;
  const auto now = std::chrono::steady_clock::now();
  // A refused press leaves lastclick_ alone, so the second runs from the last accepted one: of
  // presses at 0, 600 and 1200 ms, the first and third are taken.
  if (lastclick_ && now - *lastclick_ < kQuickPress) return false;
  if (!flag_enabled) return false;
  lastclick_ = now;
  return true;
}

// The enabled state is tested again because it may change between press and release. At a width of
// 80, x from 1 to 79 counts as inside.
void gCanvasButton::Event_MouseUp(int x, int y) {
  // Column 0 and row 0 count as outside.
  if (!flag_enabled || x <= 0 || y <= 0 || x >= Width() || y >= Height()) return;
  ShowLabelTexts();
  SetFocus();
  Action(*this);
}

void gCanvasButton::Event_MouseEnter() {
  if (!flag_enabled) return;
  flag_inme = true;
  ShowLabelTexts();
  if (statictext_title) statictext_title->Refresh();
  if (statictext_text) statictext_text->Refresh();
  SetMouseCursor(Hand());
}

void gCanvasButton::Event_MouseExit() {
  if (!flag_enabled) return;
  flag_inme = false;
  ShowLabelTexts();
  SetMouseCursor(nullptr);
}

// Setup does not write the text label, so it gets this button's text at the first hover or click;
// leaving the button writes the same texts again and clears nothing.
void gCanvasButton::ShowLabelTexts() {
  if (statictext_title) statictext_title->SetText(string_title);
  if (statictext_text) statictext_text->SetText(string_text);
}

gCanvasSubButton::gCanvasSubButton(QWidget* parent) : PushButton(parent) {}

// Does nothing until a Setup call has linked a picture button. DoAction does not test
// flag_enabled, so the sub-button's own enabled state, kept equal by Setup and Disable, is what
// blocks presses.
void gCanvasSubButton::Event_Action() {
  if (canvasbutton) canvasbutton->DoAction();
}

void gCanvasSubButton::Event_MouseEnter() { SetMouseCursor(Hand()); }

void gCanvasSubButton::Event_MouseExit() { SetMouseCursor(nullptr); }
