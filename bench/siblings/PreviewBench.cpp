// What one preview costs: the time to make the view of a file, and the
// process's resident high-water mark after it (Qt and every file before it
// included, so the figure only grows down the list), for ordinary files and
// for pictures whose headers claim 60000 x 60000 pixels.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <fstream>

#include "tests/peekwell/PreviewFixtures.h"
#include "tests/support/TempFolder.h"
#include "tools/peekwell/PreviewContent.h"

namespace {

namespace fx = previewfixtures;

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

const testsupport::TempFolder& folder() {
  static testsupport::TempFolder instance("lq-bench-peekwell");
  return instance;
}

void previewOf(benchmark::State& state, const std::string& name, const QByteArray& bytes) {
  const std::string path = folder() / name;
  fx::Write(path, bytes);
  const QString file = QString::fromStdString(path);
  const PreviewContent content = LoadPreview(file);
  state.counters["process_peak_MiB"] = double(statusKiB("VmHWM:")) / 1024.0;
  state.SetLabel(KindName(content.kind));
  for (auto _ : state) benchmark::DoNotOptimize(LoadPreview(file));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  struct Case {
    const char* name;
    QByteArray bytes;
  } const cases[] = {
      {"photo.jpg", fx::Jpeg()},
      {"report.pdf", fx::Pdf()},
      {"log.txt", fx::Utf8Text()},
      {"unknown.bin", fx::UnknownBinary(1 << 20)},
      {"cut.png", fx::TruncatedPng()},
      {"claims-60000.png", fx::PngClaiming(60000, 60000)},
      {"claims-60000.jpg", fx::JpegClaiming(60000, 60000)},
      {"claims-3000x12000.jpg", fx::JpegClaiming(3000, 12000)},
  };
  for (const Case& c : cases)
    benchmark::RegisterBenchmark((std::string("LoadPreview/") + c.name).c_str(), [name = std::string(c.name),
                                                                                  bytes = c.bytes](
                                                                                     benchmark::State& state) {
      previewOf(state, name, bytes);
    })->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
