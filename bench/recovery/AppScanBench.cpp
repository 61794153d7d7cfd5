// The application's own entire-device scan of a block device, timed: the scan
// window of the application, its privileged shell and the real tools, driven
// in this process as the user drives them (a device chosen, the area and
// speed set, "Start a new scan" pressed, the end answered). Run as root by
// recovery-bench.sh:
//   bench_recovery_app <device node> <fast|bytes> <found-file lines out>
// Writes one "Delvemark,<start>,filefound,<length>" line per record found
// and prints "seconds=<time from the press to the end of the scan>".
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/Globals.h"
#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "devices/BuildDriveListClass.h"
#include "devices/DriveFunctions.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RunProcesses.h"
#include "tests/support/TempFolder.h"

namespace {

int Fail(const std::string& why) {
  std::cerr << "bench_recovery_app: " << why << "\n";
  return 1;
}

// "Completed" with OK, the offer to save with Cancel.
void AnswerTheEndOfTheScan() {
  for (bool first : {true, false})
    TestHooks::AnswerNextModalOf<gDialogWindow>([first](gDialogWindow& dialog) {
      auto other = dialog.Get<PushButton>("PushButton3", 0);
      (first || !other->Visible() ? dialog.Get<PushButton>("PushButton3", 1) : other)->Push();
    });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[2]) != "fast" && std::string(argv[2]) != "bytes"))
    return Fail("usage: bench_recovery_app <device node> <fast|bytes> <output file>");
  if (geteuid() != 0) return Fail("run it as root: the scan reads a block device");
  // Private runtime, settings and device folders, so the siblings the scan
  // window starts, its custom-format file and the device names are this
  // run's own.
  testsupport::TempFolder runtime("lq-bench-app");
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (runtime.path() + "config").c_str(), 1);
  testsupport::AdoptOrphans();
  QApplication app(argc, argv);

  const std::string devices = runtime.path() + "dev/";
  Settings::Override("DeviceDirectory", devices);
  DeviceNamespace space{String(devices)};
  space.Start();
  space.Refresh();
  const String device = DeviceNamespace::BsdNameOfNode(String(argv[1]), String(devices));
  if (device.empty()) return Fail(std::string("the device folder does not name ") + argv[1]);

  gDriveBuildDriveListClass builder;
  bool built = false;
  builder.Complete = [&] { built = true; };
  builder.Run();
  if (!WaitFor([&] { return built; }, 300000)) return Fail("the device list was never built");
  if (!gDriveFunctions::Drives().GetItem(device)) return Fail("the device list has no " + device.toStdString());

  using namespace gKestrelmoorGlobals1;
  gCDBuild = false;  // root's sudo asks nothing
  // The application's log, when asked for (LQ_BENCH_LOG=<file>).
  if (const char* log = std::getenv("LQ_BENCH_LOG"); log && *log) {
    gLogToScreen = false;
    logfilestream = FolderItem(String(log));
  }
  Globals::Application_SetCLIPaths();
  TestHooks::SetCloseUnansweredModals(true);

  auto window = Window::New<TallowmereWindow>();
  if (!window->Constructor(device)) return Fail("no scan window for " + device.toStdString());
  window->Get<RadioButton>("RadioButton1", 1)->SetValue(true);
  window->Get<RadioButton>("RadioButton2", std::string(argv[2]) == "bytes" ? 1 : 0)->SetValue(true);
  AnswerTheEndOfTheScan();
  QElapsedTimer clock;
  clock.start();
  window->Get<PushButton>("PushButton3")->Push();
  if (!WaitFor([&] { return !window->executing; }, 3600000)) return Fail("the scan never ended");
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  {
    std::ofstream out(argv[3]);
    for (RecordId id : window->Files())
      out << "Delvemark," << window->Files().Start(id) << ",filefound," << window->Files().Length(id) << "\n";
    if (!out.flush()) return Fail(std::string("cannot write ") + argv[3]);
  }
  window->Close();
  Spin(200);
  space.Stop();
  for (int pid : testsupport::ChildrenOf(getpid())) testsupport::EndProcess(pid);
  std::printf("seconds=%.3f\n", seconds);
  std::fflush(stdout);
  // Ends here, without tearing the application object down: windows closed
  // a moment ago may still hold events it would have to deliver.
  std::error_code ignored;
  std::filesystem::remove_all(runtime.path(), ignored);
  std::_Exit(0);
}
