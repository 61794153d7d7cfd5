#pragma once

#include <QCursor>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <stdexcept>

#include "platform/String.h"
#include "platform/gui/Design.h"
#include "platform/gui/Event.h"

class DesignHost;
class LockLayout;
class Window;

// Access through an empty reference: the system's null-reference error.
struct NilObjectException : std::runtime_error {
  NilObjectException() : std::runtime_error("NilObjectException") {}
};

// A reference to a control that may be empty (a member of a control array
// that the window lacks). Using an empty one throws NilObjectException.
template <class T>
class Ref {
 public:
  Ref(T* pointer = nullptr) : pointer_(pointer) {}
  T* operator->() const {
    if (!pointer_) throw NilObjectException();
    return pointer_;
  }
  T& operator*() const { return *operator->(); }
  T* get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  operator T*() const { return pointer_; }

 private:
  T* pointer_;
};

// What every control has: its name and index in its window, its place and
// locks, and the common properties. The control classes below are Qt widgets
// that also derive from Control; Widget() is that widget.
class Control {
 public:
  virtual ~Control();

  const String& Name() const { return name_; }
  int Index() const { return index_; }  // -1 for a control outside any array
  DesignHost* Host() const { return host_; }
  Window* TrueWindow() const;
  QWidget* Widget() const { return widget_; }
  const ControlDesign& Design() const { return design_; }

  // Place in the parent (the window, the container or the group box).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);
  unsigned Locks() const { return design_.locks; }

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  String HelpTag() const;
  void SetHelpTag(const String& text);
  void SetTextColor(int rgb);  // 0xRRGGBB

  void Refresh();  // repaint soon
  void SetFocus();
  // The mouse cursor over this control; nullptr gives the standard one.
  void SetMouseCursor(const QCursor* cursor);

  // Runs when the window first shows, in creation order, before the window's
  // own Open event.
  virtual void RaiseOpen() {}

 protected:
  explicit Control(QWidget* self);
  // Applies the design row's common and kind-specific values; subclasses
  // extend it and call the base first.
  virtual void ApplyDesign(const ControlDesign& design);

 private:
  friend class DesignHost;
  friend class LockLayout;
  void StoreBase();

  QWidget* widget_;
  String name_;
  int index_ = -1;
  DesignHost* host_ = nullptr;
  ControlDesign design_;
  QPointer<LockLayout> layout_;
  // Geometry at the parent's base size; locks work from these.
  QRect base_;
  QSize parentBase_;
};

// A control class over a Qt widget class, raising Open for its window.
template <class Self, class QtBase>
class ControlOf : public QtBase, public Control {
 public:
  explicit ControlOf(QWidget* parent) : QtBase(parent), Control(this) {}
  Event<void(Self&)> Open;
  void RaiseOpen() override { Open(self()); }

 protected:
  Self& self() { return static_cast<Self&>(*this); }
};

// Keeps the controls of one parent widget in place by their locks when the
// parent changes size.
class LockLayout : public QObject {
 public:
  static LockLayout* For(QWidget* parent);  // made when missing
  static LockLayout* Find(QWidget* parent);
  void Add(Control* control);
  void Remove(Control* control);
  // Places every locked control for the parent's current size (or the size
  // given), then the children's own controls.
  void Apply(QSize size);
  void Apply();
  QSize BaseSize() const { return base_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit LockLayout(QWidget* parent);
  QWidget* parent_;
  QSize base_;
  std::vector<Control*> controls_;
};

// One key as the system's handlers expect it: the typed character, or
// character 13 (Return), 3 (Enter), 27 (Escape), 8 (Backspace), 127
// (Delete), 9 (Tab), 28 to 31 (left, right, up, down arrows).
class QKeyEvent;
String KeyString(const QKeyEvent* event);
