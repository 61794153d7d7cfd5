#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// An event that a control or a window raises and one handler receives.
//
// Handlers are named after the control and the event (PushButton1_Action) and
// take the control that raised the event first. An event without a handler
// returns the default of its result type (false for "handled" events), so a
// window that leaves an event alone gets the framework's own behaviour.
//
// Raising an event is a plain call: an exception in a handler goes to whoever
// raised it. Where Qt calls into the system (a click, a paint, a timer of the
// event loop) the layer wraps the call in EventGuard::Run, which hands any
// escaping exception to the application's unhandled-exception event and
// swallows it, so no exception ever unwinds through Qt's event loop.

namespace EventGuard {

// Runs fn; an escaping std::exception goes to the reporter and is
// swallowed. Other throws (a killed cooperative thread unwinding) pass.
// Returns whether fn finished.
bool Run(const std::function<void()>& fn);

// Who hears about swallowed exceptions (the application object); nullptr
// restores the default, which drops them.
void SetReporter(std::function<void(std::exception_ptr)> reporter);

}  // namespace EventGuard

template <class Sig>
class Event;

template <class R, class... A>
class Event<R(A...)> {
 public:
  using Handler = std::function<R(A...)>;

  Event() = default;
  Event& operator=(Handler handler) {
    handler_ = std::move(handler);
    return *this;
  }
  bool IsBound() const { return static_cast<bool>(handler_); }
  void Unbind() { handler_ = nullptr; }

  R operator()(A... args) const {
    if (!handler_) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R();
    }
    return handler_(args...);
  }

 private:
  Handler handler_;
};
