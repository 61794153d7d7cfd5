// A million "filefound" lines into the scan window's records: first through
// the line reader and the record store alone, then as a scan delivers them,
// from a stand-in scanner through the real privileged shell (boot-disc mode)
// into the window's line handler, with the longest time the event loop went
// without a turn while they arrived. Goals: at most 2 s for the lines, and at
// most 100 ms for the longest stall.
#include <stdlib.h>
#include <cstdlib>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/GlobalState.h"
#include "core/StringRoutines.h"
#include "devices/DriveFunctions.h"
#include "platform/gui/TestHooks.h"
#include "scan/FoundFiles.h"
#include "scan/ScanOutput.h"
#include "scan/TallowmereWindow.h"

namespace {

constexpr size_t kLines = 1'000'000;
const char kDevice[] = "/dev/bench";

std::vector<std::string> FoundLines() {
  static const char* types[][2] = {{"jpg", "JPEG Image"},  {"png", "PNG Image"},     {"pdf", "PDF Document"},
                                   {"zip", "ZIP Archive"}, {"mp3", "MP3 Audio"},     {"gif", "GIF Image"},
                                   {"tif", "TIFF Image"},  {"db", "SQLite Database"}};
  std::vector<std::string> lines;
  lines.reserve(kLines + kLines / 1000);
  for (size_t i = 0; i < kLines; ++i) {
    const auto& type = types[(i * 7) % 8];
    lines.push_back("Delvemark," + std::to_string(i * 4096) + ",filefound,4096," + type[0] + "," + type[1] + ",1," +
                    std::to_string(sizeof kDevice - 1) + ",1," + kDevice);
    if (i % 1000 == 999) lines.push_back("Delvemark," + std::to_string((i + 1) * 4096) + ",FilesCreated");
  }
  return lines;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ReaderAndStoreAlone(const std::vector<std::string>& lines) {
  FoundFiles files;
  const auto begin = std::chrono::steady_clock::now();
  for (const std::string& line : lines) {
    if (ClassifyScanLine(line) != ScanLineKind::FileFound) continue;
    const FoundFileLine found = ReadFoundFileLine(line);
    files.Add(found.extension, found.type, found.start, found.length, found.source);
  }
  std::printf("line reader and record store alone: %zu records in %.3f s\n", files.Count(), Seconds(begin));
}

// A scanner that hands out the lines after its first source prompt.
std::string WriteStandInScanner(const std::string& folder, const std::vector<std::string>& lines) {
  {
    std::ofstream out(folder + "lines.txt");
    for (const std::string& line : lines) out << line << '\n';
  }
  const std::string script = folder + "Delvescan";
  std::ofstream(script) << "#!/bin/bash\n"
                           "echo 'Delvemark,prompt:'; read -r line\n"
                           "echo 'Delvemark,SourceFile,prompt:'; read -r source\n"
                           "cat '"
                        << folder
                        << "lines.txt'\n"
                           "echo 'Delvemark,prompt:'; read -r line\n"
                           "echo 'Delvemark,0,Finished'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return folder;
}

void ThroughTheShell(const std::vector<std::string>& lines) {
  using namespace gKestrelmoorGlobals1;
  char pattern[] = "/tmp/lq-bench-scan-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  WriteStandInScanner(folder, lines);
  // The run's own home and configuration, not the user's.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
  gCDBuild = true;
  gSudo = gSudoKill = "";
  gCLIRoot = Str_EscapeChars(String(folder));
  ShellModule::gCLIPath = String(folder);
  TestHooks::SetCloseUnansweredModals(true);  // the siblings' and the end's messages

  auto record = std::make_shared<gTypeValueClass>("disk99");
  record->SetProperty("Size", "1099511627776");
  record->SetProperty("Preferred Block Size", "512");
  gDriveFunctions::Drives().AddItem(record);
  auto window = Window::New<TallowmereWindow>();
  window->Constructor("disk99");
  window->rootDevicePath_ = [](const String&) { return String(kDevice); };
  window->Get<RadioButton>("RadioButton1", 1)->SetValue(true);

  // A timer that wants a turn every millisecond notes the longest wait.
  QElapsedTimer sinceTurn;
  qint64 longestStall = 0;
  bool arriving = false;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (arriving) longestStall = std::max(longestStall, sinceTurn.elapsed());
    sinceTurn.restart();
  });
  ticker.start();
  sinceTurn.start();

  const auto begin = std::chrono::steady_clock::now();
  arriving = true;
  window->Get<PushButton>("PushButton3")->Push();
  while (window->Files().Count() < kLines && window->executing)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  arriving = false;
  const double seconds = Seconds(begin);
  std::printf("through the shell into the window:  %zu records in %.3f s (%.0f lines/s), longest stall %lld ms\n",
              window->Files().Count(), seconds, static_cast<double>(window->Files().Count()) / seconds,
              static_cast<long long>(longestStall));
  window->Close();
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  std::printf("goal: at most 2 s for 1,000,000 lines, at most 100 ms without a turn of the event loop\n");
  const std::vector<std::string> lines = FoundLines();
  ReaderAndStoreAlone(lines);
  ThroughTheShell(lines);
  // Windows closed above go on the next pass of the event loop, not in the
  // application object's teardown.
  QCoreApplication::processEvents();
  std::fflush(stdout);
  std::_Exit(0);
}
