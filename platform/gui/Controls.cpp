/*
 * Wraps Qt's standard widgets so that they take their values from design rows and report user
 * actions through Event members. Each ApplyDesign calls the Control version first, then sets what
 * is particular to its kind, with Qt's signals blocked where setting the value would otherwise
 * raise an event. Later changes travel from a Qt signal or event override through EventGuard::Run
 * to the handler. Texts with several lines pass through ToDisplayText and FromDisplayText, because
 * Qt breaks lines at LF while the program's strings use CR.
 */
#include "platform/gui/Controls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

#include "platform/gui/DesignHost.h"
#include "platform/gui/Window.h"

// CRLF pairs must go first: "a", CRLF, "b" becomes two lines, whereas replacing lone CRs first
// would turn the pair into two line feeds and show an empty line between them.
QString ToDisplayText(const String& text) {
  QString shown = text.toQString();
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// Text that held only CR line ends returns unchanged from a round trip; a CRLF comes back as a
// single CR.
String FromDisplayText(const QString& text) {
  QString back = text;
  back.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return String::FromQString(back);
}

namespace {
// Align::Default falls to the left like Align::Left. Only the horizontal flag is returned, so
// callers add the vertical one.
Qt::Alignment HorizontalAlignment(Align align) {
  switch (align) {
    case Align::Center:
      return Qt::AlignHCenter;
    case Align::Right:
      return Qt::AlignRight;
    default:
      return Qt::AlignLeft;
  }
}
}  // namespace

// --- GroupBox --------------------------------------------------------------

GroupBox::GroupBox(QWidget* parent) : ControlOf(parent) {}

void GroupBox::SetCaption(const String& caption) {
  caption_ = caption;
  setTitle(caption.toQString());
}

void GroupBox::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  SetCaption(design.caption);
}

// --- PushButton ------------------------------------------------------------

PushButton::PushButton(QWidget* parent) : ControlOf(parent) {
  // In a dialog Qt would otherwise let a focused button become the default by itself; here only
  // SetDefault decides that.
  setAutoDefault(false);
  // Goes through the virtual Event_Action, so a subclass that overrides it handles clicks without
  // connecting anything.
  connect(this, &QPushButton::clicked, this, [this] { EventGuard::Run([this] { Event_Action(); }); });
}

void PushButton::SetCaption(const String& caption) {
  caption_ = caption;
  setText(caption.toQString());
}

// The other buttons are cleared before this one is marked, since a clear afterwards could take the
// mark from this button too. Passing false changes this button alone.
void PushButton::SetDefault(bool isDefault) {
  if (isDefault) {
    if (Window* window = TrueWindow()) window->ClearDefaultButtons();
  }
  default_ = isDefault;
  setDefault(isDefault);
}

// Calls Event_Action directly, outside EventGuard, so an exception thrown by it reaches the caller
// of Push. A disabled button does nothing.
void PushButton::Push() {
  if (isEnabled()) Event_Action();
}

void PushButton::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  SetCaption(design.caption);
  // Called only for a default row, so that creating an ordinary button leaves the window's present
  // default alone.
  if (design.isDefault) SetDefault(true);
  cancel_ = design.isCancel;
}

// Qt's own handling runs first, so the button's hover state is up to date when the handler runs.
void PushButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  EventGuard::Run([this] { Event_MouseEnter(); });
}

void PushButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  EventGuard::Run([this] { Event_MouseExit(); });
}

// --- CheckBox --------------------------------------------------------------

CheckBox::CheckBox(QWidget* parent) : ControlOf(parent) {
  // Qt emits toggled for clicks and for setChecked alike, but only when the state really changes;
  // setting the same value again raises nothing.
  connect(this, &QCheckBox::toggled, this, [this] { EventGuard::Run([this] { Action(*this); }); });
}

void CheckBox::SetCaption(const String& caption) {
  caption_ = caption;
  setText(caption.toQString());
}

void CheckBox::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  SetCaption(design.caption);
  // Without the blocker, a row with a true value would raise Action while the control is still
  // being created.
  const QSignalBlocker quiet(this);
  setChecked(design.value);
}

// --- RadioButton -----------------------------------------------------------

RadioButton::RadioButton(QWidget* parent) : ControlOf(parent) {
  // Moving the choice from one button to another toggles both, one off and one on. The test for on
  // lets only the newly selected button raise Action.
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    if (on) EventGuard::Run([this] { Action(*this); });
  });
}

void RadioButton::SetCaption(const String& caption) {
  caption_ = caption;
  setText(caption.toQString());
}

void RadioButton::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  SetCaption(design.caption);
  const QSignalBlocker quiet(this);
  setChecked(design.value);
}

// --- StaticText ------------------------------------------------------------

StaticText::StaticText(QWidget* parent) : ControlOf(parent) { setTextFormat(Qt::PlainText); }

// Keeps the string as given for Text(), while the label receives the converted copy.
void StaticText::SetText(const String& text) {
  text_ = text;
  setText(ToDisplayText(text));
}

void StaticText::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  setWordWrap(design.multiline);
  setAlignment(HorizontalAlignment(design.align) | Qt::AlignTop);
  SetText(design.caption);
}

void StaticText::mousePressEvent(QMouseEvent* event) {
  // Stays false if the handler fails before returning, so the press then counts as not taken.
  bool taken = false;
  const QPoint at = event->position().toPoint();
  EventGuard::Run([&] { taken = MouseDown(*this, at.x(), at.y()); });
  // Remembered so that mouseReleaseEvent raises MouseUp only after a press that MouseDown took. An
  // ignored press is passed on by Qt to the parent widget.
  pressed_ = taken;
  if (taken)
    event->accept();
  else
    event->ignore();
}

void StaticText::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  // Cleared before the handler runs, so one taken press gives at most one MouseUp.
  pressed_ = false;
  const QPoint at = event->position().toPoint();
  EventGuard::Run([&] { MouseUp(*this, at.x(), at.y()); });
}

// --- TextField -------------------------------------------------------------

TextField::TextField(QWidget* parent) : ControlOf(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { EventGuard::Run([this] { TextChange(*this); }); });
}

String TextField::Text() const { return String::FromQString(text()); }

void TextField::SetText(const String& text) { setText(text.toQString()); }

void TextField::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  setEchoMode(design.password ? QLineEdit::Password : QLineEdit::Normal);
  setReadOnly(design.readOnly);
  setFrame(design.border);
  setAlignment(HorizontalAlignment(design.align) | Qt::AlignVCenter);
  // The initial text is set quietly; afterwards both typing and SetText raise TextChange when the
  // text differs.
  const QSignalBlocker quiet(this);
  SetText(design.caption);
}

// The handler sees the key before the field does. When it returns true, QLineEdit never receives
// the key and the text stays as it was.
void TextField::keyPressEvent(QKeyEvent* event) {
  bool consumed = false;
  const String key = KeyString(event);
  EventGuard::Run([&] { consumed = KeyDown(*this, key); });
  if (!consumed) QLineEdit::keyPressEvent(event);
}

// --- TextArea --------------------------------------------------------------

TextArea::TextArea(QWidget* parent) : ControlOf(parent) {
  // Tab moves to the next control instead of inserting a tab character.
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { EventGuard::Run([this] { TextChange(*this); }); });
}

String TextArea::Text() const { return FromDisplayText(toPlainText()); }

void TextArea::SetText(const String& text) { setPlainText(ToDisplayText(text)); }

// Works with a cursor of its own, so text the user has selected is not replaced, and the existing
// content is not set anew as SetText would do. The insertion still raises TextChange.
void TextArea::AppendText(const String& text) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ToDisplayText(text));
}

void TextArea::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  setReadOnly(design.readOnly);
  setFrameShape(design.border ? QFrame::StyledPanel : QFrame::NoFrame);
  setVerticalScrollBarPolicy(design.scrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(design.scrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Long lines wrap at the widget's width unless horizontal scrolling is on, in which case they
  // run on and the bar reaches them.
  setLineWrapMode(design.scrollHorizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  const QSignalBlocker quiet(this);
  SetText(design.caption);
}

void TextArea::keyPressEvent(QKeyEvent* event) {
  bool consumed = false;
  const String key = KeyString(event);
  EventGuard::Run([&] { consumed = KeyDown(*this, key); });
  if (!consumed) QPlainTextEdit::keyPressEvent(event);
}

// --- PopupMenu -------------------------------------------------------------

PopupMenu::PopupMenu(QWidget* parent) : ControlOf(parent) {
  connect(this, &QComboBox::currentIndexChanged, this, [this] { EventGuard::Run([this] { Change(*this); }); });
}

void PopupMenu::AddRow(const String& text) { addItem(text.toQString()); }

// The position equal to count() is just past the last row, so the separator is appended.
void PopupMenu::AddSeparator() { insertSeparator(count()); }

void PopupMenu::InsertRow(int row, const String& text) { insertItem(row, text.toQString()); }

void PopupMenu::RemoveRow(int row) {
  if (row >= 0 && row < count()) removeItem(row);
}

void PopupMenu::DeleteAllRows() { clear(); }

// QComboBox marks its separators with this accessible description. A row out of range has no data
// and therefore gives false.
bool PopupMenu::RowIsSeparator(int row) const {
  return itemData(row, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

String PopupMenu::List(int row) const {
  if (row < 0 || row >= count()) return String();
  return String::FromQString(itemText(row));
}

// A row out of range clears the choice: with 3 rows, 3 becomes -1, and Text() then returns an
// empty string through the range check in List.
void PopupMenu::SetListIndex(int row) { setCurrentIndex(row >= 0 && row < count() ? row : -1); }

String PopupMenu::Text() const { return List(currentIndex()); }

int PopupMenu::WidthForRows() const {
  // Measured here rather than through the size policy that adjusts to the
  // contents, which also resizes the popup on its own a moment later.
  const QFontMetrics metrics(font());
  // Starts at 0, so a popup without rows still gets the width the style needs for its frame and
  // arrow.
  int text = 0;
  for (int row = 0; row < count(); ++row) text = std::max(text, metrics.horizontalAdvance(itemText(row)));
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = false;
  option.frame = hasFrame();
  // The style adds its own parts around the text: with rows 40 and 72 pixels wide it is given 72
  // and returns the full width.
  return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, metrics.height()), this).width();
}

void PopupMenu::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  if (!design.caption.empty()) {
    // Qt selects the first row added to an empty combo box, which would raise Change during
    // creation. The rows are the caption's CR-separated fields, counted from 1.
    const QSignalBlocker quiet(this);
    for (int n = 1; n <= design.caption.countFields(String::FromChar(13)); ++n) {
      AddRow(design.caption.nthField(String::FromChar(13), n));
    }
  }
}

// --- ProgressBar -----------------------------------------------------------

ProgressBar::ProgressBar(QWidget* parent) : ControlOf(parent) {
  setTextVisible(false);
  Show();
}

void ProgressBar::SetMaximum(int maximum) {
  maximum_ = maximum;
  Show();
}

void ProgressBar::SetValue(int value) {
  value_ = value;
  Show();
}

// Derives the bar from maximum_ and value_, so setters may come in either order. With a maximum of
// 50 and a value of 80 the bar shows 50; raising the maximum to 100 then shows 80.
void ProgressBar::Show() {
  if (maximum_ <= 0) {
    // An empty range from 0 to 0 is how QProgressBar is told to show its busy state.
    setRange(0, 0);
    return;
  }
  setRange(0, maximum_);
  // QProgressBar ignores a value outside its range, so without the clamp an old position could
  // remain.
  setValue(std::clamp(value_, 0, maximum_));
}

void ProgressBar::ApplyDesign(const ControlDesign& design) {
  Control::ApplyDesign(design);
  // Both fields are set before the single Show, so the bar is not drawn from a new maximum and an
  // old value.
  maximum_ = design.maximum;
  value_ = design.progress;
  Show();
}
