// Costs the windows meet on every tick and paint, on Qt's offscreen platform:
// - the progress pane composes a 400 x 200 frame with a masked shade once a
//   second;
// - a picture button composes three 128 x 128 pictures on every paint;
// - opening a type folder of the results list adds up to 100 rows of five
//   cells below one of many folder rows.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/gui/ListBox.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Window.h"

namespace {

// Creates the one application object on first use and returns it afterwards. QApplication keeps
// references to argc and argv, so they are static and live as long as it does. The object is never
// deleted, which keeps Qt's teardown out of static destruction.
QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_gui";
  static char* argv[] = {name, nullptr};
  // Must come before the constructor, which reads the variable; a platform chosen by the caller is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* instance = new QApplication(argc, argv);
  return *instance;
}

PicturePtr Filled(int width, int height, QColor color) {
  PicturePtr picture = Picture::New(width, height);
  picture->GetGraphics().ForeColor = color;
  picture->GetGraphics().FillRect(0, 0, width, height);
  return picture;
}

void ProgressTick(benchmark::State& state) {
  App();
  PicturePtr frame = Filled(400, 200, QColor(90, 120, 160));
  PicturePtr shade = Picture::New(400, 200);
  // Paints 100 grey stripes of 4 pixels. The level follows x and wraps at 256, so it climbs from 0
  // to 252, starts again at x = 256 and ends at 140, giving the mask many levels instead of plain
  // black and white.
  for (int x = 0; x < 400; x += 4) {
    shade->GetGraphics().ForeColor = QColor(x % 256, x % 256, x % 256);
    shade->GetGraphics().FillRect(x, 0, 4, 200);
  }
  for (auto _ : state) {
    PicturePtr b = Picture::New(400, 200);
    b->GetGraphics().DrawPicture(frame.get(), 0, 0);
    PicturePtr a = Filled(400, 200, QColor(40, 40, 20));
    // The shade is built once and reused, while the picture it masks is new in every pass.
    a->SetMask(shade);
    b->GetGraphics().DrawPicture(a.get(), 0, 0);
    // constBits reads the pixels without the deep copy that bits can trigger on a shared QImage,
    // which would distort the timing.
    benchmark::DoNotOptimize(b->Image().constBits());
  }
}
BENCHMARK(ProgressTick)->Unit(benchmark::kMillisecond);

void PictureButtonPaint(benchmark::State& state) {
  App();
  PicturePtr image = Filled(128, 128, QColor(30, 90, 200));
  PicturePtr mask = Picture::New(128, 128);
  mask->GetGraphics().ForeColor = Qt::black;
  // The oval leaves a rim of 8 pixels on every side: 8 + 112 = 120, and 128 - 120 = 8.
  mask->GetGraphics().FillOval(8, 8, 112, 112);
  Picture canvas(128, 128);
  for (auto _ : state) {
    PicturePtr fill = Filled(128, 128, QColor(192, 192, 192));
    // The order of the steps matters, as each uses the result before it: the mask goes into fill,
    // fill is drawn flat into maskPicture, that becomes the mask of composed, and composed lands
    // on the canvas.
    fill->Mask()->GetGraphics().DrawPicture(mask.get(), 0, 0, 128, 128, 0, 0, 128, 128);
    PicturePtr maskPicture = Picture::New(128, 128);
    maskPicture->GetGraphics().DrawPicture(fill.get(), 0, 0);
    PicturePtr composed = Picture::New(128, 128);
    composed->GetGraphics().DrawPicture(image.get(), 0, 0, 128, 128, 0, 0, 128, 128);
    composed->Mask()->GetGraphics().DrawPicture(maskPicture.get(), 0, 0);
    canvas.GetGraphics().DrawPicture(composed.get(), 0, 0);
  }
}
BENCHMARK(PictureButtonPaint)->Unit(benchmark::kMicrosecond);

void OpenResultsFolder(benchmark::State& state) {
  App();
  const int folders = static_cast<int>(state.range(0));
  auto window = Window::New<Window>(WindowDesign{.title = "bench", .width = 800, .height = 500},
                                    std::vector<ControlDesign>{{.name = "ListBox1",
                                                                .kind = ControlKind::ListBox,
                                                                .width = 800,
                                                                .height = 475,
                                                                .columnCount = 5,
                                                                .hierarchical = true,
                                                                .multipleSelection = true}});
  ListBox& list = *window->Get<ListBox>("ListBox1");
  for (int i = 0; i < folders; ++i) list.AddFolder("type" + String::FromInt(i));
  // Fills a folder at the moment it is opened, so the row building falls inside the timed loop.
  list.ExpandRow = [](ListBox& l, int) {
    for (int i = 0; i < 100; ++i) {
      l.AddRow("File.jpg");
      // Taken straight after AddRow, because the opened folder sits in the middle of the list and
      // the cells below must go to the row just added.
      const int row = l.LastIndex();
      l.SetCell(row, 1, "1.0 KB");
      l.SetCell(row, 4, String::FromInt(i * 4096));
      l.SetCellAlignment(row, 0, Align::Right);
      l.SetCell(row, 2, String::FromInt(i));
    }
  };
  for (auto _ : state) {
    list.SetExpanded(folders / 2, true);
    // Closing the folder restores the starting list, so every pass opens it afresh. Its cost is
    // included in the figure.
    list.SetExpanded(folders / 2, false);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
// Both sizes add the same 100 rows; only the folders around them differ. With 1000 folders the one
// opened is row 500, with 499 folders after it, against 4 after row 5 with 10.
BENCHMARK(OpenResultsFolder)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
