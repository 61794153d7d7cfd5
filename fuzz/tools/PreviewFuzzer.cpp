// The preview's loader over any file: pictures, PDF pages, text or hex, never
// more memory than its limits or a hang.
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include "fuzz/tools/MemoryImage.h"
#include "tools/peekwell/PreviewContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz_peekwell";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  MemoryImage file(data, size);
  if (file.fd() < 0) return 0;
  LoadPreview(QString::fromStdString(file.path()));
  return 0;
}
