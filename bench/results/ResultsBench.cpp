// Figures for the scan window's results at scale, on Qt's offscreen platform:
// - saving 1,000,000 found files and importing them into another window: the
//   time from the request to the task's end, and the longest time the event
//   loop went without a turn meanwhile;
// - opening a type folder of 100,000 files (1,000 range folders) and then its
//   last range (the walk over all of them).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/gui/TestHooks.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"
#include "ui/progress/ProgressWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// Runs the event loop until done() holds, noting the longest gap between two
// turns of a timer that asks for every turn the loop has.
struct Run {
  double totalMs = 0;
  double longestStallMs = 0;
};
template <class Start, class Done>
Run Measure(Start&& start, Done&& done) {
  Run run;
  Clock::time_point last = Clock::now();
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    run.longestStallMs = std::max(run.longestStallMs, Milliseconds(now - last));
    last = now;
  });
  const Clock::time_point began = Clock::now();
  tick.start();
  last = Clock::now();
  start();
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  run.totalMs = Milliseconds(Clock::now() - began);
  return run;
}

void Print(const char* what, const Run& run) {
  std::printf("%-44s %9.0f ms   longest event-loop stall %6.1f ms\n", what, run.totalMs, run.longestStallMs);
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  testsupport::EnsureTestApplication();
  TestHooks::SetCloseUnansweredModals(true);
  testsupport::TempFolder temp("lq-bench-results");
  const uint64_t files = 1000000;

  auto window = Window::New<TallowmereWindow>();
  const Clock::time_point recording = Clock::now();
  for (uint64_t i = 0; i < files; ++i)
    window->Process_FoundFile(i % 3 ? "jpg" : "pdf", i % 3 ? "JPEG" : "PDF", i * 4096, 1000 + i % 5000, "/dev/sdz");
  window->ShowFileCounts();
  std::printf("%-44s %9.0f ms\n", "recording 1,000,000 found files", Milliseconds(Clock::now() - recording));

  // The first progress window of a run loads its pictures; in the
  // application the scan before the save has shown one already.
  const Clock::time_point firstWindow = Clock::now();
  ProgressWindow::Open(false, 1, String(), String())->Close();
  std::printf("%-44s %9.0f ms\n", "the run's first progress window", Milliseconds(Clock::now() - firstWindow));

  const std::string path = temp / "million.dat";
  TestHooks::AnswerNextDialog(String(path));
  Print("saving 1,000,000 found files",
        Measure([&] { window->SaveResults(); }, [&] { return window->SaveThread.State() == Thread::kNotRunning; }));
  std::printf("%-44s %9.1f MB\n", "  results file", std::filesystem::file_size(path) / 1e6);

  auto other = Window::New<TallowmereWindow>();
  TestHooks::AnswerNextDialog(String(path));
  Print("importing 1,000,000 found files",
        Measure([&] { other->OpenFile(); }, [&] { return other->OpenThread.State() == Thread::kNotRunning; }));
  std::printf("%-44s %9zu\n", "  files imported", other->Files().Count());
  other.reset();
  window.reset();

  auto folder = Window::New<TallowmereWindow>();
  for (uint64_t i = 0; i < 100000; ++i) folder->Process_FoundFile("gif", "GIF", i * 512, 100, "/dev/sdz");
  folder->ShowFileCounts();
  auto list = folder->ListBox1();
  Clock::time_point began = Clock::now();
  list->SetExpanded(0, true);
  std::printf("%-44s %9.1f ms (%d rows)\n", "opening a folder of 100,000 files", Milliseconds(Clock::now() - began),
              list->ListCount());
  began = Clock::now();
  list->SetExpanded(list->ListCount() - 1, true);
  std::printf("%-44s %9.1f ms (%d rows)\n", "  then its last range, 99901-100000", Milliseconds(Clock::now() - began),
              list->ListCount());
  return 0;
}
