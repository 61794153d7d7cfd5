// A 1 GiB device scanned whole, block by block: by the scanner alone (its
// prompts answered from a pipe) and from the scan window through the real
// privileged shell (boot-disc mode), timed from the press of Start to the
// scanner's "Finished" line. The device is a loop device over a generated
// image of noise with known files planted in it; it is read once before the
// timed runs, so every run reads from memory and the difference is the
// application's own cost. Goal: the window's scan takes at most 1.3 times the
// scanner's own time. Needs root for the loop device.
//
//   bench_scan_device [work folder] [MiB]
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/FileSystem.h"
#include "core/GlobalState.h"
#include "core/HelpAndLaunch.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/DeviceNamespace.h"
#include "platform/Settings.h"
#include "platform/gui/TestHooks.h"
#include "scan/ScanArguments.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/LoopDevice.h"
#include "tools/delvescan/samples/Samples.h"

namespace fs = std::filesystem;
namespace samples = delvescan::samples;

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Noise with a known file every few MiB, at block starts.
void MakeImage(const std::string& path, uint64_t bytes) {
  samples::ImageBuilder image(path, 42);
  const char* kinds[] = {"jpeg", "png", "gif", "pdf", "zip"};
  for (size_t i = 0; image.position() + (8 << 20) < bytes; ++i) {
    image.noise((3 << 20) + image.rng()() % (1 << 20));
    image.align(4096);
    image.plant(kinds[i % 5], 40000 + image.rng()() % 200000);
  }
  image.noise(bytes - image.position());
  image.finish();
}

// The scanner alone on the device: the same argument lines, answered from a
// pipe, its output thrown away.
double ScannerAlone(const std::string& device, uint64_t size) {
  const std::string resources =
      gKestrelmoorGlobals1::FS_FolderItemToUnescapedUnixPath(gKestrelmoorGlobals1::FS_GetResourcesFolder())
          .toStdString();
  const ScanLineValues values{.sizeText = String(std::to_string(size)),
                              .blockSize = "512",
                              .flags = "00010",
                              .mediaKind = "disk ",
                              .resourcesPath = String(resources),
                              .customFormatFile = String()};
  const std::string answers =
      EntireDeviceLine(values, 0, size).toStdString() + "\n" + SourceLine(String(device)).toStdString() + "\nq\n";
  const auto start = std::chrono::steady_clock::now();
  FILE* scanner = popen(("'" + resources + "Delvescan' >/dev/null").c_str(), "w");
  if (!scanner) return -1;
  std::fwrite(answers.data(), 1, answers.size(), scanner);
  pclose(scanner);
  return Since(start);
}

// The same scan from the window; the time to "Finished".
double FromTheWindow(const String& bsdName, size_t* found) {
  auto window = Window::New<TallowmereWindow>();
  window->Constructor(bsdName);
  window->Get<RadioButton>("RadioButton1", 1)->SetValue(true);
  bool finished = false;
  const auto start = std::chrono::steady_clock::now();
  double firstLine = -1, firstPrompt = -1;
  window->gAuthenticatedShell1.GotLine = [&](gAuthenticatedShell&, String& line) {
    if (firstLine < 0) firstLine = Since(start);
    if (firstPrompt < 0 && line.contains("prompt")) firstPrompt = Since(start);
    if (line.contains(",Finished")) finished = true;
    window->gAuthenticatedShell1_GotLine(std::move(line));
  };
  window->Get<PushButton>("PushButton3")->Push();
  const double setUp = Since(start);
  while (!finished && window->executing) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const double seconds = Since(start);
  while (window->executing) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  *found = window->Files().Count();
  std::printf(
      "  from the window: set-up done after %.3f s, the shell's first line %.3f s, the scanner's first prompt %.3f s\n",
      setUp, firstLine, firstPrompt);
  window->Close();
  QCoreApplication::processEvents();
  return finished ? seconds : -1;
}

// A Resources folder of the build's files in which the two sibling
// applications only exit, so opening the window starts nothing lasting.
std::string QuietResources(const std::string& work) {
  const std::string folder = work + "Resources/";
  fs::create_directories(folder);
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(LQ_RESOURCES, ignored))
    fs::create_symlink(entry.path(), folder + entry.path().filename().string(), ignored);
  for (const std::string name : {"Peekwell", "Titlewright"}) {
    fs::remove(folder + name + ".app", ignored);
    fs::create_directories(folder + name + ".app");
    std::ofstream(folder + name + ".app/" + name) << "#!/bin/sh\n";
    fs::permissions(folder + name + ".app/" + name, fs::perms::owner_all);
  }
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (geteuid() != 0) {
    std::printf("needs root for the loop device\n");
    return 0;
  }
  const std::string work = (argc > 1 ? std::string(argv[1]) : fs::temp_directory_path().string()) + "/lq-bench-scan/";
  const uint64_t bytes = (argc > 2 ? std::stoull(argv[2]) : 1024) << 20;
  fs::create_directories(work);
  setenv("LQ_RESOURCES_DIR", QuietResources(work).c_str(), 1);
  setenv("LQ_HOSTTOOLS_DIR", LQ_HOSTTOOLS, 1);
  // The run's own home and configuration, not the user's.
  setenv("HOME", work.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work + "config").c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  TestHooks::SetCloseUnansweredModals(true);  // "Completed" and the save offer

  const std::string image = work + "device.img";
  std::printf("making a %llu MiB image\n", static_cast<unsigned long long>(bytes >> 20));
  MakeImage(image, bytes);
  {
    testsupport::LoopDevice loop(image);
    if (!loop.attached()) {
      std::printf("no loop device: %s\n", loop.error().c_str());
      return 0;
    }
    Settings::Override("DeviceDirectory", String(work + "dev/"));
    DeviceNamespace space{String(work + "dev/")};
    space.Start();
    space.Refresh();
    const String bsdName = DeviceNamespace::BsdNameOfNode(String(loop.path()), String(work + "dev/"));
    auto record = std::make_shared<gTypeValueClass>(bsdName);
    record->SetProperty("Size", String(std::to_string(bytes)));
    record->SetProperty("Preferred Block Size", "512");
    gDriveFunctions::Drives().AddItem(record);

    using namespace gKestrelmoorGlobals1;
    gCDBuild = true;
    gSudo = gSudoKill = "";
    gCLIRoot = FS_FolderItemToEscapedUnixPath(FS_GetResourcesFolder());
    ShellModule::gCLIPath = FS_FolderItemToUnescapedUnixPath(FS_GetResourcesFolder());

    std::system(("cat " + loop.path() + " >/dev/null").c_str());  // into memory once
    std::printf("goal: the window's scan at most 1.3 x the scanner's own time\n");
    // The first round also pays for what is made once per run (the progress
    // window's pictures, the custom-format file).
    for (int round = 1; round <= 3; ++round) {
      const double alone = ScannerAlone(loop.path(), bytes);
      size_t found = 0;
      const double window = FromTheWindow(bsdName, &found);
      std::printf("round %d: scanner alone %.2f s, from the window %.2f s (%zu files found): %.2f x\n", round, alone,
                  window, found, window / alone);
    }
    space.Stop();
  }
  fs::remove_all(work);
  std::fflush(stdout);
  std::_Exit(0);
}
