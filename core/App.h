#pragma once

#include <stdexcept>

#include "platform/gui/Application.h"

// The run's one application object as the rest of the system reaches it.
// The application class derives from AppBase; constructing it registers it
// as the running application, so App() finds it without core knowing the
// class. Give it its menu bar (the one shared bar) before the first window
// or message dialog opens: windows attach the application's bar.
class AppBase : public Application {
 public:
  AppBase();
  ~AppBase() override;
};

// A cast to a class the object is not.
struct IllegalCastException : std::runtime_error {
  IllegalCastException() : std::runtime_error("IllegalCastException") {}
};

// The running application object; nullptr before it exists and after it is
// gone. Nothing is cached: each call asks the registration.
AppBase* App();

// The running application object as its own class; throws
// IllegalCastException when it is of another class, nullptr when there is
// none.
template <class T>
T* AppAs() {
  AppBase* app = App();
  if (!app) return nullptr;
  T* typed = dynamic_cast<T*>(app);
  if (!typed) throw IllegalCastException();
  return typed;
}
