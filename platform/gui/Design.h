#pragma once

#include <QWidget>

#include "platform/String.h"

// Window and control designs are data: a window is made from one
// WindowDesign and a list of ControlDesign rows, written as C++ aggregate
// initialisers with designated fields (fields may be left out, never
// reordered):
//
//   const WindowDesign kDesign{.title = "Logs", .width = 300, .height = 300,
//                              .frame = Frame::Floating, .zoomBox = false};
//   const std::vector<ControlDesign> kControls{
//       {.name = "StaticText1", .kind = ControlKind::StaticText,
//        .left = 10, .top = 145, .width = 280, .height = 25,
//        .locks = Lock::All, .fontName = "SmallSystem",
//        .align = Align::Center, .multiline = true},
//       {.name = "PushButton3", .index = 1, .kind = ControlKind::PushButton,
//        .left = 160, .top = 175, .width = 130, .height = 30,
//        .locks = Lock::Bottom, .caption = "OK", .isDefault = true},
//   };
//
// Rows are created in their order, which is also the order in which the
// controls' Open events run. Several rows of one name with indexes make a
// control array. A row whose class is one of our own names it with
// .make = Make<gCanvasButton>. A container control (.make = Make<MyPane>)
// brings its own list of rows, in its own coordinates.
//
// Coordinates: left and top are measured from the top-left corner of the
// design's root (the window, or the container whose rows these are), also
// for a control inside a group box (.parent): the layer moves it into the
// group box. A row that sets .relativeToParent gives them from the group
// box's corner instead.
//
// Locks: a control locked left and right stretches with its parent, one
// locked right only moves with the right edge; the same for top and bottom.

enum class ControlKind {
  GroupBox,
  PushButton,
  CheckBox,
  RadioButton,
  StaticText,
  TextField,  // single line
  TextArea,   // several lines
  PopupMenu,
  ProgressBar,
  Canvas,
  ListBox,
  Container,  // needs .make
};

namespace Lock {
enum : unsigned { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
}

enum class Align { Default = -1, Left = 0, Center = 1, Right = 2 };

// Window kinds as the designs number them.
namespace Frame {
enum : int { Document = 0, MovableModal = 1, Modal = 2, Floating = 7, Sheet = 8, Textured = 9 };
}

// Where a window first shows.
namespace Placement {
enum : int { Default = 0, OverParent = 1, MainScreen = 2, ParentScreen = 3 };
}

class Control;
using MakeControl = Control* (*)(QWidget* parent);

template <class T>
Control* Make(QWidget* parent) {
  return new T(parent);
}

struct ControlDesign {
  String name{};
  int index = -1;  // member of a control array; -1: a plain control
  ControlKind kind = ControlKind::Canvas;
  MakeControl make = nullptr;  // a class of our own in place of the kind's
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  String parent{};       // group box holding the control
  int parentIndex = -1;  // its index when the group box is an array member
  bool relativeToParent = false;
  unsigned locks = Lock::Left | Lock::Top;
  bool visible = true;
  bool enabled = true;
  String helpTag{};
  int tabIndex = -1;
  String fontName = "System";
  double fontSize = 0;  // 0: the font's standard size
  bool fontSizeInPixels = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int textColor = -1;  // 0xRRGGBB; -1: the platform's
  Align align = Align::Default;
  bool multiline = false;
  String caption{};  // caption, label text or initial text

  // Push buttons.
  bool isDefault = false;  // pressed by Return (and Enter)
  bool isCancel = false;   // pressed by Escape
  // Check boxes and radio buttons.
  bool value = false;
  // Progress bars.
  int maximum = 100;
  int progress = 0;
  // Text fields.
  bool password = false;
  bool readOnly = false;
  bool border = true;
  // List boxes (and text areas for the scroll bars).
  int columnCount = 1;
  String columnWidths{};  // "40%,20%,10%,15%,15%", ",15%", "100,*"
  String heading{};       // TAB-separated
  bool hasHeading = false;
  bool hierarchical = false;
  bool multipleSelection = false;
  int rowHeight = 0;  // 0: the platform's
  bool resizableColumns = false;
  bool dragRows = false;
  bool scrollVertical = true;
  bool scrollHorizontal = false;
  bool focusRing = true;
  // Canvases.
  bool acceptFocus = false;
  bool eraseBackground = true;
};

struct WindowDesign {
  String title{};
  int width = 300;
  int height = 300;
  int minWidth = 64;
  int minHeight = 64;
  int maxWidth = 32000;
  int maxHeight = 32000;
  bool resizable = true;
  int frame = Frame::Document;
  int placement = Placement::Default;
  bool closeBox = true;
  bool minimizeBox = true;
  bool zoomBox = true;
  int backColor = -1;  // 0xRRGGBB; -1: the platform's window background
  bool acceptFileDrop = false;
};
