// A million "filefound" lines into the scan window's records: first through
// the line reader and the record store alone, then as a scan delivers them,
// from a stand-in scanner through the real privileged shell (boot-disc mode)
// into the window's line handler, with the longest time the event loop went
// without a turn while they arrived. Goals: at most 2 s for the lines, and at
// most 100 ms for the longest stall.
//
// Then a free-space scan whose map is one 167 MB line (over four million
// segments) from a stand-in free-space tool, through the same shell: the time
// from Start until the first segment's line goes to the scanner. Goal: at
// most 1 s.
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
#include "ui/scan/TallowmereWindow.h"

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

// The run's own home, configuration and tools, in boot-disc mode.
void UseToolsIn(const std::string& folder) {
  using namespace gKestrelmoorGlobals1;
  // The run's own home and configuration, not the user's.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
  gCDBuild = true;
  gSudo = gSudoKill = "";
  gCLIRoot = Str_EscapeChars(String(folder));
  ShellModule::gCLIPath = String(folder);
  TestHooks::SetCloseUnansweredModals(true);  // the siblings' and the end's messages
}

std::shared_ptr<TallowmereWindow> OpenWindow() {
  auto record = std::make_shared<gTypeValueClass>("disk99");
  record->SetProperty("Size", "1099511627776");
  record->SetProperty("Preferred Block Size", "512");
  gDriveFunctions::Drives().AddItem(record);
  auto window = Window::New<TallowmereWindow>();
  window->Constructor("disk99");
  window->rootDevicePath_ = [](const String&) { return String(kDevice); };
  return window;
}

std::string NewFolder() {
  char pattern[] = "/tmp/lq-bench-scan-XXXXXX";
  return std::string(mkdtemp(pattern)) + "/";
}

void ThroughTheShell(const std::vector<std::string>& lines) {
  const std::string folder = NewFolder();
  WriteStandInScanner(folder, lines);
  UseToolsIn(folder);
  auto window = OpenWindow();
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

std::string Digits20(uint64_t n) {
  char text[21];
  std::snprintf(text, sizeof text, "%020llu", static_cast<unsigned long long>(n));
  return text;
}

void LargeFreeSpaceMap() {
  // LQ_BENCH_MAP_MB sets another size, to see how the time grows with it.
  const char* size = std::getenv("LQ_BENCH_MAP_MB");
  const uint64_t kMapBytes = size && *size ? std::strtoull(size, nullptr, 10) * 1'000'000 : 167'000'000;
  const uint64_t segments = (kMapBytes - 34) / 40;
  const std::string folder = NewFolder();
  {
    std::ofstream out(folder + "map.txt");
    out << "VDB,embedded_start,0\nVDB,blockSize,4096\nVDB,totalBlocks,268435456\n";
    std::string line = "VDB,Blankspace" + Digits20(segments);
    line.reserve(kMapBytes);
    // Every other run of four sectors free, as on a much-fragmented volume.
    for (uint64_t i = 0; i < segments; ++i) line += Digits20(i * 8) + Digits20(4);
    out << line << '\n';
  }
  std::ofstream(folder + "Voidchart") << "#!/bin/bash\ncat '" << folder << "map.txt'\n";
  std::ofstream(folder + "Delvescan") << "#!/bin/bash\n"
                                         "echo 'Delvemark,prompt:'; read -r line\n"
                                         "echo 'Delvemark,prompt:'; read -r line\n"
                                         "echo 'Delvemark,0,Finished'\n";
  for (const char* tool : {"Voidchart", "Delvescan"})
    std::filesystem::permissions(folder + tool, std::filesystem::perms::owner_all);
  UseToolsIn(folder);
  auto window = OpenWindow();
  window->Get<RadioButton>("RadioButton1", 0)->SetValue(true);

  const auto begin = std::chrono::steady_clock::now();
  window->Get<PushButton>("PushButton3")->Push();
  while (window->rangesindex() < 1 && window->executing) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const double seconds = Seconds(begin);
  std::printf("a %.0f MB free-space map (%llu segments) to its first segment: %.3f s%s\n", kMapBytes / 1e6,
              static_cast<unsigned long long>(segments), seconds,
              window->rangesindex() >= 1 ? "" : " (the scan ended before it)");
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
  // "lines" or "map" runs that part alone (to profile it).
  const std::string only = argc > 1 ? argv[1] : "";
  if (!std::getenv("LQ_BENCH_MAP_MB") && only != "map") {
    const std::vector<std::string> lines = FoundLines();
    ReaderAndStoreAlone(lines);
    ThroughTheShell(lines);
  }
  if (only != "lines") LargeFreeSpaceMap();
  // Windows closed above go on the next pass of the event loop, not in the
  // application object's teardown.
  QCoreApplication::processEvents();
  std::fflush(stdout);
  std::_Exit(0);
}
