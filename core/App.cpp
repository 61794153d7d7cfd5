#include "core/App.h"

namespace {
AppBase* gRegistered = nullptr;
}

AppBase::AppBase() { gRegistered = this; }

AppBase::~AppBase() {
  if (gRegistered == this) gRegistered = nullptr;
}

AppBase* App() { return gRegistered; }
