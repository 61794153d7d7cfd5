#include "ui/main/ScanWindowOpener.h"

#include "ui/scan/TallowmereWindow.h"

namespace {

// A new scan window for the device. Once shown it keeps itself alive until
// it is closed; a device that is gone gets a message and no window.
void OpenTallowmereWindow(const String& bsdName) {
  auto window = Window::New<TallowmereWindow>();
  window->Constructor(bsdName);
}

std::function<void(const String&)>& Opener() {
  static std::function<void(const String&)> opener;
  return opener;
}

}  // namespace

void OpenScanWindow(const String& bsdName) {
  if (Opener())
    Opener()(bsdName);
  else
    OpenTallowmereWindow(bsdName);
}

void SetScanWindowOpener(std::function<void(const String& bsdName)> opener) { Opener() = std::move(opener); }
