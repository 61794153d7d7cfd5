// The runtime's costs as the application meets them: worker threads that
// yield on every pass of their loops, short synchronous queries (ls, mount,
// df) run from the event loop, and scanner output read line by line through
// the interactive process.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "platform/InteractiveProcess.h"
#include "platform/ShellCommand.h"
#include "platform/Thread.h"

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "bench_runtime";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

void runUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(0);
  loop.exec();
}

// Yields of several threads, each through the scheduler and the event loop:
// items/s is yields per second over all threads.
void BM_ThreadYield(benchmark::State& state) {
  app();
  const int threads = static_cast<int>(state.range(0));
  const int yields = 2000;
  for (auto _ : state) {
    int finished = 0;
    std::vector<std::unique_ptr<Thread>> workers;
    for (int i = 0; i < threads; ++i) {
      workers.push_back(std::make_unique<Thread>([&] {
        for (int n = 0; n < yields; ++n) Thread::Yield();
        ++finished;
      }));
      workers.back()->Run();
    }
    runUntil([&] { return finished == threads; });
  }
  state.SetItemsProcessed(state.iterations() * threads * yields);
}
BENCHMARK(BM_ThreadYield)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// One synchronous query, start to finish.
void BM_ShellCommandQuery(benchmark::State& state) {
  for (auto _ : state) {
    auto outcome = ShellCommand::Run("echo disk0; echo disk1");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ShellCommandQuery)->Unit(benchmark::kMillisecond);

// A large output (a long "mount" or "ioreg" dump) through the line-end
// conversion: bytes/s.
void BM_ShellCommandLargeOutput(benchmark::State& state) {
  const int lines = 100000;
  for (auto _ : state) {
    auto outcome = ShellCommand::Run("yes '/dev/disk1s2 on /Volumes/Data (hfs, local, journaled)' | head -n 100000");
    benchmark::DoNotOptimize(outcome);
    state.SetBytesProcessed(state.bytes_processed() + outcome.output.len());
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ShellCommandLargeOutput)->Unit(benchmark::kMillisecond);

// Scanner-style output lines through the pseudo-terminal and the data event,
// cut at CR as the privileged shell does: items/s is lines per second.
void BM_InteractiveProcessLines(benchmark::State& state) {
  app();
  const int lines = 100000;
  for (auto _ : state) {
    InteractiveProcess process;
    int seen = 0;
    bool completed = false;
    std::string pending;
    process.OnDataAvailable([&] {
      pending += process.ReadAll().bytes();
      size_t start = 0;
      for (size_t cr; (cr = pending.find('\r', start)) != std::string::npos; start = cr + 1) ++seen;
      pending.erase(0, start);
    });
    process.OnCompleted([&] { completed = true; });
    process.Execute("yes 'Delvemark,filefound,jpg,JPEG Image,123456789,65536,/dev/rdisk1s2' | head -n 100000");
    runUntil([&] { return completed; });
    if (seen != lines) state.SkipWithError("lines went missing");
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_InteractiveProcessLines)->Unit(benchmark::kMillisecond);

// Start an interactive shell, run one command, close it.
void BM_InteractiveShellRoundTrip(benchmark::State& state) {
  app();
  for (auto _ : state) {
    InteractiveProcess process;
    std::string output;
    process.OnDataAvailable([&] { output += process.ReadAll().bytes(); });
    process.Execute("bash");
    process.WriteLine("echo READY$((1+1))");
    runUntil([&] { return output.find("READY2\r") != std::string::npos; });
    process.Close();
  }
}
BENCHMARK(BM_InteractiveShellRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
