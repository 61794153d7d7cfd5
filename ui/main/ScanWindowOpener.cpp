#include "ui/main/ScanWindowOpener.h"

namespace {

// Where the scan window is made and shown for the device. Until the scan
// window exists, exploring opens nothing.
void OpenTallowmereWindow(const String& bsdName) { (void)bsdName; }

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
