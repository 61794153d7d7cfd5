/*
 * Keeps an unowned pointer to the latest constructed AppBase; destroying an older one leaves it
 * alone.
 */
#include "core/App.h"

#include "core/LogWindow.h"

namespace {
AppBase* gRegistered = nullptr;
}

AppBase::AppBase() {
  gRegistered = this;
  LogWindow::TakeScreenEntries();
}

AppBase::~AppBase() {
  if (gRegistered == this) gRegistered = nullptr;
}

AppBase* App() { return gRegistered; }
