#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "platform/gui/Control.h"

// The plain controls. Multi-line texts use CR (character 13) as line end, as
// the system's own texts do; the controls show them as lines and hand them
// back as they were given.

class GroupBox : public ControlOf<GroupBox, QGroupBox> {
 public:
  explicit GroupBox(QWidget* parent);
  String Caption() const { return caption_; }
  void SetCaption(const String& caption);

 protected:
  void ApplyDesign(const ControlDesign& design) override;

 private:
  String caption_;
};

class PushButton : public ControlOf<PushButton, QPushButton> {
 public:
  explicit PushButton(QWidget* parent);
  Event<void(PushButton&)> Action;
  Event<void(PushButton&)> MouseEnter;
  Event<void(PushButton&)> MouseExit;

  String Caption() const { return caption_; }
  void SetCaption(const String& caption);
  // The window's default button is pressed by Return and Enter; setting one
  // takes the part from any other button of the window.
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  // The cancel button is pressed by Escape.
  bool Cancel() const { return cancel_; }
  void SetCancel(bool isCancel) { cancel_ = isCancel; }
  // As a click: raises Action when the button is enabled.
  void Push();

 protected:
  void ApplyDesign(const ControlDesign& design) override;
  // A button class of our own may take these over.
  virtual void Event_Action() { Action(self()); }
  virtual void Event_MouseEnter() { MouseEnter(self()); }
  virtual void Event_MouseExit() { MouseExit(self()); }
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  String caption_;
  bool default_ = false;
  bool cancel_ = false;
};

class CheckBox : public ControlOf<CheckBox, QCheckBox> {
 public:
  explicit CheckBox(QWidget* parent);
  Event<void(CheckBox&)> Action;  // every change of the value
  bool Value() const { return isChecked(); }
  void SetValue(bool value) { setChecked(value); }
  String Caption() const { return caption_; }
  void SetCaption(const String& caption);

 protected:
  void ApplyDesign(const ControlDesign& design) override;

 private:
  String caption_;
};

// Radio buttons in one parent (the window or one group box) form one group:
// selecting one deselects the others.
class RadioButton : public ControlOf<RadioButton, QRadioButton> {
 public:
  explicit RadioButton(QWidget* parent);
  Event<void(RadioButton&)> Action;  // selected by the user or by code
  bool Value() const { return isChecked(); }
  void SetValue(bool value) { setChecked(value); }
  String Caption() const { return caption_; }
  void SetCaption(const String& caption);

 protected:
  void ApplyDesign(const ControlDesign& design) override;

 private:
  String caption_;
};

class StaticText : public ControlOf<StaticText, QLabel> {
 public:
  explicit StaticText(QWidget* parent);
  // A press on the label; true takes it (MouseUp follows), false lets the
  // window's own MouseDown have it.
  Event<bool(StaticText&, int x, int y)> MouseDown;
  Event<void(StaticText&, int x, int y)> MouseUp;

  String Text() const { return text_; }
  void SetText(const String& text);

 protected:
  void ApplyDesign(const ControlDesign& design) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  String text_;
  bool pressed_ = false;
};

class TextField : public ControlOf<TextField, QLineEdit> {
 public:
  explicit TextField(QWidget* parent);
  Event<void(TextField&)> TextChange;                  // by the user or by code
  Event<bool(TextField&, const String& key)> KeyDown;  // true consumes the key

  String Text() const;
  void SetText(const String& text);
  void SelectAll() { selectAll(); }
  void SetSelection(int start, int length) { setSelection(start, length); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

 protected:
  void ApplyDesign(const ControlDesign& design) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class TextArea : public ControlOf<TextArea, QPlainTextEdit> {
 public:
  explicit TextArea(QWidget* parent);
  Event<void(TextArea&)> TextChange;
  Event<bool(TextArea&, const String& key)> KeyDown;

  String Text() const;  // lines end in CR
  void SetText(const String& text);
  void AppendText(const String& text);
  void SelectAll() { selectAll(); }

 protected:
  void ApplyDesign(const ControlDesign& design) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Rows are text rows and separator rows; a separator takes a row index like
// any other row.
class PopupMenu : public ControlOf<PopupMenu, QComboBox> {
 public:
  explicit PopupMenu(QWidget* parent);
  Event<void(PopupMenu&)> Change;

  void AddRow(const String& text);
  void AddSeparator();
  void InsertRow(int row, const String& text);
  void RemoveRow(int row);
  void DeleteAllRows();
  int ListCount() const { return count(); }
  bool RowIsSeparator(int row) const;
  String List(int row) const;
  int ListIndex() const { return currentIndex(); }  // -1: nothing chosen
  void SetListIndex(int row);
  String Text() const;  // the chosen row's text
  // The width at which the closed popup shows any of its rows whole.
  int WidthForRows() const;

 protected:
  void ApplyDesign(const ControlDesign& design) override;
};

// A maximum of 0 shows an indefinite bar. The value is kept as given, also
// when it lies outside 0 to the maximum; the bar shows it clamped.
class ProgressBar : public ControlOf<ProgressBar, QProgressBar> {
 public:
  explicit ProgressBar(QWidget* parent);
  int Maximum() const { return maximum_; }
  void SetMaximum(int maximum);
  int Value() const { return value_; }
  void SetValue(int value);

 protected:
  void ApplyDesign(const ControlDesign& design) override;

 private:
  void Show();
  int maximum_ = 100;
  int value_ = 0;
};

// The CR line ends of the system's texts as the lines Qt shows, and back.
QString ToDisplayText(const String& text);
String FromDisplayText(const QString& text);
