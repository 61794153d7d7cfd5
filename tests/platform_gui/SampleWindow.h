#pragma once

#include <vector>

#include "platform/gui/Canvas.h"
#include "platform/gui/ContainerControl.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Picture.h"
#include "platform/gui/Window.h"

// A pane with a design of its own, in its own coordinates.
class SamplePane : public ContainerControl {
 public:
  explicit SamplePane(QWidget* parent);
  void cCanvas_Paint(Canvas& canvas, Graphics& g);
  int paints = 0;
};

// One window that uses every kind of control the layer offers, written the
// way the application's windows are: a design table plus handlers.
class SampleWindow : public Window {
 public:
  SampleWindow();
  static WindowDesign Design();
  static std::vector<ControlDesign> Controls();

  void PushButton1_Action(PushButton& button);
  void PushButton2_Action(PushButton& button);
  void PushButton3_Action(PushButton& button);
  void PushButton1_Open(PushButton& button);
  void Canvas1_Paint(Canvas& canvas, Graphics& g);
  bool Canvas1_MouseDown(Canvas& canvas, int x, int y);
  void Canvas1_MouseUp(Canvas& canvas, int x, int y);
  void ListBox1_ExpandRow(ListBox& list, int row);
  bool ListBox1_CompareRows(ListBox& list, int row1, int row2, int column, int& result);
  bool _FileOpen_Action();
  bool _FileClose_Action();
  bool _NoSuchItem_Action();
  void Event_Open() override;
  bool Event_KeyDown(const String& key) override;

  // The sizes behind the list's file rows, by the index in column 2.
  std::vector<int64_t> sizes{900, 1024, 5, 70000, 1024};

  std::vector<int> pressed;  // indexes of the PushButton1 members pressed
  std::vector<String> log;   // events in the order they came
  int goPresses = 0;
  int cancelPresses = 0;
  int canvasUps = 0;
  bool takeCanvasPress = true;
  bool swallowKeys = false;
  PicturePtr badge;
};
