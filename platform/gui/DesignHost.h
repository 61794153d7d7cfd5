#pragma once

#include <algorithm>
#include <vector>

#include "platform/gui/Control.h"

class Timer;
class Window;

// The owner of a design: a window, or a container control with controls of
// its own. It makes controls from design rows, finds them by name and index,
// and binds their events to its handler methods by name.
class DesignHost {
 public:
  virtual ~DesignHost();

  // The window this design ends up in.
  virtual Window* HostWindow() = 0;
  // The widget the design's coordinates are measured from.
  QWidget* Root() const { return root_; }

  void CreateControls(const std::vector<ControlDesign>& rows);
  // One control, also at run time (a further member of a control array).
  Control* CreateControl(const ControlDesign& row);

  // The control of that name (and index, for an array member), or nullptr.
  Control* FindControl(const String& name, int index = -1) const;
  // Every member of a control array (or the one control) of that name, by
  // ascending index.
  std::vector<Control*> Members(const String& name) const;
  const std::vector<Control*>& Controls() const { return controls_; }

  // A typed reference that may be empty; using an empty one throws.
  template <class T>
  Ref<T> Get(const String& name, int index = -1) const {
    return Ref<T>(dynamic_cast<T*>(FindControl(name, index)));
  }

  // Binds an event of every control of that name (all members of an array)
  // to a handler method of this window or container:
  //   Bind("PushButton3", &PushButton::Action, &gDialogWindow::PushButton3_Action);
  // The handler receives the control that raised the event. Returns how many
  // controls were bound (0 when the design has no such control).
  template <class Owner, class C, class R, class... A, class H>
  int Bind(const String& name, Event<R(C&, A...)> Owner::*event, R (H::*handler)(C&, A...)) {
    H* self = dynamic_cast<H*>(this);
    if (!self) return 0;
    int bound = 0;
    for (Control* control : Members(name)) {
      if (auto* owner = dynamic_cast<Owner*>(control)) {
        (owner->*event) = [self, handler](C& sender, A... args) -> R { return (self->*handler)(sender, args...); };
        ++bound;
      }
    }
    return bound;
  }

  // Raises the Open events of the controls in creation order (a container's
  // own controls before the container).
  void RaiseOpenEvents();

  // Timers of this window or container (members, as a rule): switched off
  // when the window closes, so a closed window's timers fire no more.
  void OwnTimer(Timer& timer) { timers_.push_back(&timer); }
  void StopOwnedTimers();

 protected:
  void SetRoot(QWidget* root) { root_ = root; }

 private:
  friend class Control;
  void Forget(Control* control);
  void ApplyTabOrder();

  QWidget* root_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<Timer*> timers_;
};
