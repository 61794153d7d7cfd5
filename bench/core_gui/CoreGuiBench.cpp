// Costs on Qt's offscreen platform:
// - a picture accessor once its picture is loaded (paint handlers ask on
//   every paint) and one whose file is missing (a folder lookup and an open
//   attempt at every call);
// - the message dialog's icon composed at every paint, and its height
//   measured at every call;
// - one reflected 128 x 128 category icon, as the format manager paints five;
// - a log entry to the file (opened, appended, closed) and to a Logs window
//   that already holds many entries (the cost must not grow with them).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "core/DialogWindow.h"
#include "core/GlobalState.h"
#include "core/LogModule.h"
#include "core/LogWindow.h"
#include "core/PictureRoutines.h"
#include "core/Pictures.h"

namespace {

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LQ_RESOURCES_DIR", LQ_BUILD_RESOURCES);
  static int argc = 1;
  static char name[] = "bench_core_gui";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

void CachedPicture(benchmark::State& state) {
  Setup();
  if (!iconaction()) state.SkipWithError("iconaction.jpg missing from the build's Resources");
  for (auto _ : state) benchmark::DoNotOptimize(iconaction().get());
}
BENCHMARK(CachedPicture);

void MissingPicture(benchmark::State& state) {
  Setup();
  // The accessor's folder is asked at every call: point it at an empty one.
  qputenv("LQ_RESOURCES_DIR", Scratch().path().toUtf8());
  for (auto _ : state) benchmark::DoNotOptimize(treetop().get());
  qputenv("LQ_RESOURCES_DIR", LQ_BUILD_RESOURCES);
}
BENCHMARK(MissingPicture)->Unit(benchmark::kMicrosecond);

void DialogIconPaint(benchmark::State& state) {
  Setup();
  auto dialog = Window::New<gDialogWindow>();
  Ref<Canvas> canvas = dialog->Get<Canvas>("Canvas1");
  QImage surface(128, 128, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&surface);
    Graphics g(&painter, 128, 128);
    dialog->Canvas1_Paint(*canvas, g);
  }
  dialog->Close();
}
BENCHMARK(DialogIconPaint)->Unit(benchmark::kMicrosecond);

void DialogHeight(benchmark::State& state) {
  Setup();
  const String message = "There are no suitable devices detected. Please check your device is connected.";
  for (auto _ : state)
    benchmark::DoNotOptimize(gDialogFunctions::DialogHeightForWidth(gDialogFunctions::MessageWidth(message)));
}
BENCHMARK(DialogHeight)->Unit(benchmark::kMicrosecond);

void ReflectedIcon(benchmark::State& state) {
  Setup();
  PicturePtr icon = iconhollowmere();
  PicturePtr mask = iconhollowmeremask();
  if (!icon || !mask) state.SkipWithError("category icon missing from the build's Resources");
  PicturePtr cell = Picture::New(160, 140);
  for (auto _ : state) {
    gKestrelmoorGlobals1::Graphics_DrawReflectedIcon(&cell->GetGraphics(), icon, mask, 15, 5, 128, 128);
  }
}
BENCHMARK(ReflectedIcon)->Unit(benchmark::kMicrosecond);

void LogToFile(benchmark::State& state) {
  Setup();
  gKestrelmoorGlobals1::gLogToScreen = false;
  gKestrelmoorGlobals1::logfilestream = FolderItem(String::FromQString(Scratch().filePath("bench.log")));
  for (auto _ : state) LogModule::Application_Log("### Delvemark,filefound,jpg,1048576,65536,/dev/rdisk2");
  gKestrelmoorGlobals1::logfilestream = FolderItem();
}
BENCHMARK(LogToFile)->Unit(benchmark::kMicrosecond);

// The window holds range(0) entries before the timed ones are added.
void LogToScreen(benchmark::State& state) {
  Setup();
  gKestrelmoorGlobals1::logfilestream = FolderItem();
  gKestrelmoorGlobals1::gLogToScreen = true;
  LogWindow::TakeScreenEntries();
  if (auto open = LogWindow::IfOpen()) open->Close();
  for (int64_t i = 0; i < state.range(0); ++i) LogModule::Application_Log("!!! queued command " + String::FromInt(i));
  for (auto _ : state) LogModule::Application_Log("### Delvemark,filefound,jpg,1048576,65536,/dev/rdisk2");
  gKestrelmoorGlobals1::gLogToScreen = false;
  if (auto open = LogWindow::IfOpen()) open->Close();
  QCoreApplication::processEvents();
}
BENCHMARK(LogToScreen)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
