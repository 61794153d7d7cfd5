/*
 * Places controls and keeps them in place as their parent resizes. Each control remembers a base
 * rectangle, its place when the parent has its base size. SetBounds() works that rectangle back
 * from the current geometry through StoreBase(), and LockLayout::Apply() goes the other way, from
 * the base rectangle to the geometry for a new parent size. Both must treat the locks alike, or a
 * control would jump at the next resize. KeyString() separately turns key events into characters.
 */
#include "platform/gui/Control.h"

#include <QEvent>
#include <QKeyEvent>

#include "platform/gui/DesignHost.h"
#include "platform/gui/Fonts.h"
#include "platform/gui/Window.h"

Control::Control(QWidget* self) : widget_(self) {}

Control::~Control() {
  // The layout and the host refer to the control by pointer, so it has to leave both before it
  // goes.
  if (layout_) layout_->Remove(this);
  if (host_) host_->Forget(this);
}

Window* Control::TrueWindow() const { return dynamic_cast<Window*>(widget_->window()); }

int Control::Left() const { return widget_->x(); }
int Control::Top() const { return widget_->y(); }
int Control::Width() const { return widget_->width(); }
int Control::Height() const { return widget_->height(); }

void Control::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void Control::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void Control::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void Control::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void Control::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
  // Has to follow setGeometry(), since it reads the widget's new geometry back.
  StoreBase();
  if (auto* inner = LockLayout::Find(widget_)) {
    inner->Apply(QSize(width, height));
  }
}

// Works back from the current place to the place at the parent's base size,
// so a control moved by code keeps its new place through later resizes.
void Control::StoreBase() {
  const QRect now = widget_->geometry();
  QSize parentNow = widget_->parentWidget() ? widget_->parentWidget()->size() : QSize();
  if (auto* parent = widget_->parentWidget()) {
    if (auto* layout = LockLayout::Find(parent)) {
      parentBase_ = layout->BaseSize();
    }
  }
  // Say the parent's base width is 400 and it is now 500, so dw is 100. A control locked right
  // only and put at x = 350 gets base x 250; when the parent grows to 600, Apply() moves it to
  // 450. Locked left and right with width 300, it gets base width 200 instead.
  const int dw = parentNow.width() - parentBase_.width();
  const int dh = parentNow.height() - parentBase_.height();
  const unsigned locks = design_.locks;
  QRect base = now;
  if ((locks & Lock::Right) && (locks & Lock::Left))
    base.setWidth(now.width() - dw);
  else if (locks & Lock::Right)
    base.moveLeft(now.left() - dw);
  if ((locks & Lock::Bottom) && (locks & Lock::Top))
    base.setHeight(now.height() - dh);
  else if (locks & Lock::Bottom)
    base.moveTop(now.top() - dh);
  base_ = base;
}

// Tells whether the control itself was hidden, so it stays true for a control whose window is not
// on screen yet.
bool Control::Visible() const { return !widget_->isHidden(); }
void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
String Control::HelpTag() const { return String::FromQString(widget_->toolTip()); }
void Control::SetHelpTag(const String& text) { widget_->setToolTip(text.toQString()); }

void Control::SetTextColor(int rgb) {
  QPalette palette = widget_->palette();
  // A negative value brings back the default text colour.
  const QColor color = rgb < 0 ? QPalette().color(QPalette::WindowText) : QColor::fromRgb(static_cast<QRgb>(rgb));
  // Widgets differ in the palette role they draw text with, so all three are set.
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::ButtonText, color);
  widget_->setPalette(palette);
}

void Control::Refresh() { widget_->update(); }
void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

void Control::SetMouseCursor(const QCursor* cursor) {
  if (cursor)
    widget_->setCursor(*cursor);
  else
    widget_->unsetCursor();
}

void Control::ApplyDesign(const ControlDesign& design) {
  design_ = design;
  name_ = design.name;
  index_ = design.index;
  // Members of a control array carry their index in the object name, such as "Button(2)"; a
  // negative index means a plain name.
  widget_->setObjectName(design.index >= 0 ? (design.name + "(" + String::FromInt(design.index) + ")").toQString()
                                           : design.name.toQString());
  widget_->setFont(
      FontFor(design.fontName, design.fontSize, design.fontSizeInPixels, design.bold, design.italic, design.underline));
  if (design.textColor >= 0) SetTextColor(design.textColor);
  if (!design.helpTag.empty()) SetHelpTag(design.helpTag);
  widget_->setEnabled(design.enabled);
  // Only hiding is explicit; a visible child is shown along with its parent.
  if (!design.visible) widget_->setVisible(false);
}

// ---------------------------------------------------------------------------

LockLayout::LockLayout(QWidget* parent) : QObject(parent), parent_(parent), base_(parent->size()) {
  setObjectName("lq-locks");
  // The filter lets the layout see the parent's resizes without the parent's class having to
  // forward them.
  parent->installEventFilter(this);
}

LockLayout* LockLayout::Find(QWidget* parent) {
  // Looks at direct children only, so the layout of a nested container is not mistaken for this
  // parent's.
  for (QObject* child : parent->children()) {
    if (auto* layout = dynamic_cast<LockLayout*>(child)) return layout;
  }
  return nullptr;
}

LockLayout* LockLayout::For(QWidget* parent) {
  if (auto* existing = LockLayout::Find(parent)) return existing;
  return new LockLayout(parent);
}

void LockLayout::Add(Control* control) {
  controls_.push_back(control);
  control->layout_ = this;
  // Sets the parent's base size but not the control's own base_, which SetBounds() fills through
  // StoreBase().
  control->parentBase_ = base_;
}

void LockLayout::Remove(Control* control) { std::erase(controls_, control); }

void LockLayout::Apply() { Apply(parent_->size()); }

void LockLayout::Apply(QSize size) {
  // Differences are taken from the base size, not the last size, so clamping does no lasting harm:
  // a width of 50 locked on both sides drops to 0 when the parent shrinks by 100 and is 50 again
  // when it returns.
  const int dw = size.width() - base_.width();
  const int dh = size.height() - base_.height();
  for (Control* control : controls_) {
    const unsigned locks = control->design_.locks;
    // Without a right or bottom lock the place does not depend on the parent's size.
    if (!(locks & (Lock::Right | Lock::Bottom))) continue;
    QRect r = control->base_;
    if ((locks & Lock::Right) && (locks & Lock::Left))
      r.setWidth(std::max(0, r.width() + dw));
    else if (locks & Lock::Right)
      r.moveLeft(r.left() + dw);
    if ((locks & Lock::Bottom) && (locks & Lock::Top))
      r.setHeight(std::max(0, r.height() + dh));
    else if (locks & Lock::Bottom)
      r.moveTop(r.top() + dh);
    QWidget* widget = control->Widget();
    if (widget->geometry() != r) {
      widget->setGeometry(r);
      // A hidden parent gets its resize events only when shown; nested
      // controls follow at once all the same.
      if (auto* inner = LockLayout::Find(widget)) inner->Apply(r.size());
    }
  }
}

bool LockLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) Apply(static_cast<QResizeEvent*>(event)->size());
  // False lets the parent handle the event as usual.
  return false;
}

// ---------------------------------------------------------------------------

String KeyString(const QKeyEvent* event) {
  // Keys that produce no text, such as the arrows, get control codes of their own, and Return (13)
  // stays distinct from the keypad's Enter (3). Other keys give their text, which is empty for a
  // modifier pressed alone.
  switch (event->key()) {
    case Qt::Key_Return:
      return String::FromChar(13);
    case Qt::Key_Enter:
      return String::FromChar(3);
    case Qt::Key_Escape:
      return String::FromChar(27);
    case Qt::Key_Backspace:
      return String::FromChar(8);
    case Qt::Key_Delete:
      return String::FromChar(127);
    case Qt::Key_Tab:
      return String::FromChar(9);
    case Qt::Key_Left:
      return String::FromChar(28);
    case Qt::Key_Right:
      return String::FromChar(29);
    case Qt::Key_Up:
      return String::FromChar(30);
    case Qt::Key_Down:
      return String::FromChar(31);
    default:
      return String::FromQString(event->text());
  }
}
