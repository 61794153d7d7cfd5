// Costs on Qt's offscreen platform:
// - one update of the pane's texts once the averager holds its 91 buckets
//   (formatting five figures, the rate and the time remaining);
// - one tick of the pane: two 400 x 200 pictures composed through the mask,
//   eight labels, the bar, and the canvas asked to repaint.
#include <benchmark/benchmark.h>

#include "core/Pictures.h"
#include "tests/support/QtApplication.h"
#include "ui/progress/ProgressWindow.h"

namespace {

void Setup() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LQ_RESOURCES_DIR", LQ_BUILD_RESOURCES);
  testsupport::EnsureTestApplication();
}

void UpdateWithFullHistory(benchmark::State& state) {
  double seconds = 0;
  ProgressTexts texts(true, 1ull << 40, {.seconds = [&] { return seconds; }});
  uint64_t done = 0;
  for (int i = 0; i < 200; ++i) {
    seconds += 5;
    texts.Update(done += 1 << 20, "0", "12", "");
  }
  for (auto _ : state) {
    seconds += 0.001;
    texts.Update(done += 4096, "0", "12", "");
    benchmark::DoNotOptimize(texts.Rows());
  }
}
BENCHMARK(UpdateWithFullHistory)->Unit(benchmark::kMicrosecond);

void PaneTick(benchmark::State& state) {
  Setup();
  if (!ProgressImage(0) || !ProgressMask(0))
    state.SkipWithError("progress pictures missing from the build's Resources");
  auto window = ProgressWindow::Open(true, 1000, "Bad Blocks", "Found");
  window->mUpdate(450, "0", "12", "");
  ProgressInfoPane& pane = *window->cProgressInfoPane();
  for (auto _ : state) pane.Timer1_Action();
  window->Close();
}
BENCHMARK(PaneTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
