/*
 * Builds a window and an inner pane from design tables and records in public members what their
 * handlers saw, so that a test can read it back. The base class gets the tables first, so the
 * controls exist when the constructor's body binds handlers by name and fills the popup, the list
 * and the badge. The list's handlers share the sizes vector: ListBox1_ExpandRow writes an index
 * into column 2, and ListBox1_CompareRows uses it to find the size again.
 */
#include "SampleWindow.h"

namespace {
// Separates the lines of the text area's caption.
const String kCR = String::FromChar(13);
}

SamplePane::SamplePane(QWidget* parent) : ContainerControl(parent) {
  // 250 x 105 is also the size of the Pane1 entry in SampleWindow::Controls, so change both
  // together. The canvas fits it exactly: 5 + 240 + 5 across, and 50 + 50 + 5 down.
  BuildDesign(250, 105,
              {
                  {.name = "cCaption",
                   .index = 0,
                   .kind = ControlKind::StaticText,
                   .left = 5,
                   .top = 5,
                   .width = 240,
                   .height = 20,
                   .fontName = "SmallSystem",
                   .bold = true,
                   .align = Align::Right,
                   .caption = "Pane caption"},
                  {.name = "cBar",
                   .kind = ControlKind::ProgressBar,
                   .left = 5,
                   .top = 30,
                   .width = 240,
                   .height = 14,
                   .locks = Lock::Left | Lock::Top | Lock::Right,
                   .maximum = 100,
                   .progress = 40},
                  {.name = "cCanvas", .kind = ControlKind::Canvas, .left = 5, .top = 50, .width = 240, .height = 50},
              });
  // Comes after BuildDesign, which brings in the control named here.
  Bind("cCanvas", &Canvas::Paint, &SamplePane::cCanvas_Paint);
}

// Counts each paint, then fills the width with eight bands of 30, which is the designed 240. The
// last band, i = 7, has red 40 + 175 = 215 and blue 20 + 140 = 160, so the colour values stay
// within 255.
void SamplePane::cCanvas_Paint(Canvas&, Graphics& g) {
  ++paints;
  for (int i = 0; i < 8; ++i) {
    g.ForeColor = RGB(40 + i * 25, 40, 20 + i * 20);
    g.FillRect(i * 30, 0, 30, g.Height());
  }
}

// Static, as is Controls, because both are called for the base class's arguments, before the
// window's own members exist.
WindowDesign SampleWindow::Design() {
  return {.title = "Every control",
          .width = 520,
          .height = 420,
          .minWidth = 400,
          .minHeight = 300,
          .placement = Placement::MainScreen,
          .backColor = 0xFFFFFF,
          .acceptFileDrop = true};
}

// Controls that share a name are told apart by their index, and a child names its parent by both:
// parentIndex 2 is the index of GroupBox1. The names and indexes are repeated as strings and
// numbers in the constructor's Bind and Get calls, so a rename here must be made there too.
std::vector<ControlDesign> SampleWindow::Controls() {
  using K = ControlKind;
  // Positions are worked out for the 520 x 420 of Design. The right-hand controls end at 510, for
  // example 270 + 240 for the list, and the bottom buttons at 380 + 28 = 408. The list and the
  // pane both end at 365.
  return {
      {.name = "GroupBox1",
       .index = 2,
       .kind = K::GroupBox,
       .left = 10,
       .top = 10,
       .width = 240,
       .height = 120,
       .bold = true,
       .caption = "Options"},
      // Window coordinates, although inside the group box.
      {.name = "RadioButton1",
       .index = 0,
       .kind = K::RadioButton,
       .left = 20,
       .top = 35,
       .width = 220,
       .height = 20,
       .parent = "GroupBox1",
       .parentIndex = 2,
       .tabIndex = 0,
       .caption = "Free Space Only",
       .value = true},
      {.name = "RadioButton1",
       .index = 1,
       .kind = K::RadioButton,
       .left = 20,
       .top = 58,
       .width = 220,
       .height = 20,
       .parent = "GroupBox1",
       .parentIndex = 2,
       .tabIndex = 1,
       .caption = "Entire Device"},
      {.name = "CheckBox1",
       .kind = K::CheckBox,
       .left = 20,
       .top = 85,
       .width = 220,
       .height = 20,
       .parent = "GroupBox1",
       .parentIndex = 2,
       .helpTag = "Scan byte by byte",
       .tabIndex = 2,
       .caption = "Slow scan"},
      {.name = "PushButton1",
       .index = 0,
       .kind = K::PushButton,
       .left = 260,
       .top = 15,
       .width = 120,
       .height = 28,
       .tabIndex = 3,
       .caption = "Zero"},
      {.name = "PushButton1",
       .index = 1,
       .kind = K::PushButton,
       .left = 390,
       .top = 15,
       .width = 120,
       .height = 28,
       .locks = Lock::Top | Lock::Right,
       .tabIndex = 4,
       .caption = "One"},
      {.name = "TextField1",
       .kind = K::TextField,
       .left = 260,
       .top = 55,
       .width = 250,
       .height = 24,
       .locks = Lock::Left | Lock::Top | Lock::Right,
       .tabIndex = 5,
       .caption = "type here"},
      {.name = "PopupMenu1",
       .index = 2,
       .kind = K::PopupMenu,
       .left = 260,
       .top = 90,
       .width = 250,
       .height = 24,
       .locks = Lock::Left | Lock::Top | Lock::Right,
       .tabIndex = 6},
      {.name = "StaticText1",
       .kind = K::StaticText,
       .left = 10,
       .top = 140,
       .width = 500,
       .height = 20,
       .locks = Lock::Left | Lock::Top | Lock::Right,
       .fontName = "System",
       .fontSize = 12,
       .bold = true,
       .underline = true,
       .textColor = 0x333399,
       .align = Align::Center,
       .caption = "Welcome to the sample"},
      {.name = "ProgressBar1",
       .kind = K::ProgressBar,
       .left = 10,
       .top = 165,
       .width = 500,
       .height = 12,
       .locks = Lock::Left | Lock::Top | Lock::Right,
       .maximum = 0},
      {.name = "Canvas1", .kind = K::Canvas, .left = 10, .top = 185, .width = 64, .height = 64},
      {.name = "TextArea1",
       .kind = K::TextArea,
       .left = 84,
       .top = 185,
       .width = 176,
       .height = 64,
       .fontName = "monaco",
       .fontSize = 9,
       .multiline = true,
       .caption = "first line" + kCR + "second line" + kCR + "third line"},
      {.name = "ListBox1",
       .kind = K::ListBox,
       .left = 270,
       .top = 185,
       .width = 240,
       .height = 180,
       .locks = Lock::All,
       .tabIndex = 7,
       .columnCount = 3,
       .columnWidths = "50%,25%,25%",
       .heading = "Name" + String::FromChar(9) + "Size" + String::FromChar(9) + "Index",
       .hasHeading = true,
       .hierarchical = true,
       .multipleSelection = true},
      {.name = "Pane1",
       .kind = K::Container,
       .make = Make<SamplePane>,
       .left = 10,
       .top = 260,
       .width = 250,
       .height = 105},
      {.name = "PushButton3",
       .kind = K::PushButton,
       .left = 280,
       .top = 380,
       .width = 110,
       .height = 28,
       .locks = Lock::Right | Lock::Bottom,
       .caption = "Cancel",
       .isCancel = true},
      {.name = "PushButton2",
       .kind = K::PushButton,
       .left = 400,
       .top = 380,
       .width = 110,
       .height = 28,
       .locks = Lock::Right | Lock::Bottom,
       .caption = "Go",
       .isDefault = true},
  };
}

SampleWindow::SampleWindow() : Window(Design(), Controls()) {
  // One binding serves both buttons of this name; the handler learns which one it was from
  // Index().
  Bind("PushButton1", &PushButton::Action, &SampleWindow::PushButton1_Action);
  Bind("PushButton1", &PushButton::Open, &SampleWindow::PushButton1_Open);
  Bind("PushButton2", &PushButton::Action, &SampleWindow::PushButton2_Action);
  Bind("PushButton3", &PushButton::Action, &SampleWindow::PushButton3_Action);
  Bind("Canvas1", &Canvas::Paint, &SampleWindow::Canvas1_Paint);
  Bind("Canvas1", &Canvas::MouseDown, &SampleWindow::Canvas1_MouseDown);
  Bind("Canvas1", &Canvas::MouseUp, &SampleWindow::Canvas1_MouseUp);
  Bind("ListBox1", &ListBox::ExpandRow, &SampleWindow::ListBox1_ExpandRow);
  Bind("ListBox1", &ListBox::CompareRows, &SampleWindow::ListBox1_CompareRows);
  // Menu handlers are registered by item name alone, so this can be done before a menu bar is set.
  AddMenuHandler("FileOpen", &SampleWindow::_FileOpen_Action);
  AddMenuHandler("FileClose", &SampleWindow::_FileClose_Action);
  AddMenuHandler("NoSuchItem", &SampleWindow::_NoSuchItem_Action);

  // The index has to be given, as the design lists this popup with index 2.
  Ref<PopupMenu> popup = Get<PopupMenu>("PopupMenu1", 2);
  popup->AddRow("Work 232.57 GB");
  popup->AddSeparator();
  popup->AddRow(" /dev/disk0 ModelA 232.89 GB");
  popup->SetListIndex(0);

  Ref<ListBox> list = Get<ListBox>("ListBox1");
  list->AddFolder("jpg");
  // LastIndex is the folder just added, so the cell must be set before another row follows. The
  // text shown is the number of files below the folder: three in "jpg", two inside the folder
  // nested in "doc".
  list->SetCell(list->LastIndex(), 1, "3");
  list->AddFolder("doc");
  list->SetCell(list->LastIndex(), 1, "2");
  list->AddRow("loose row");

  // Filled in here so that the picture is ready before the first paint, since Canvas1_Paint uses
  // it without a check.
  badge = Picture::New(64, 64);
  badge->GetGraphics().ForeColor = RGB(200, 30, 30);
  badge->GetGraphics().FillRect(0, 0, 64, 64);
  // The first call to Mask() gives an all-white mask, which hides everything. The black oval then
  // uncovers the red inside it, from 4 to 60 both ways, and leaves the corners transparent.
  Graphics& mask = badge->Mask()->GetGraphics();
  mask.ForeColor = RGB(0, 0, 0);
  mask.FillOval(4, 4, 56, 56);
}

// Writes the index too, for example "PushButton1(0).Open", so the log shows the order of the two
// buttons as well as their place relative to "Window.Open".
void SampleWindow::PushButton1_Open(PushButton& button) {
  log.push_back("PushButton1(" + String::FromInt(button.Index()) + ").Open");
}

void SampleWindow::Event_Open() { log.push_back("Window.Open"); }

// Keeps the index and not a mere count, so both the button and the order of presses can be
// checked.
void SampleWindow::PushButton1_Action(PushButton& button) { pressed.push_back(button.Index()); }
void SampleWindow::PushButton2_Action(PushButton&) { ++goPresses; }
void SampleWindow::PushButton3_Action(PushButton&) { ++cancelPresses; }

// Stretches the whole badge over the canvas. At the designed 64 x 64 that is one to one, so a
// pixel of the canvas is the same pixel of the badge.
void SampleWindow::Canvas1_Paint(Canvas&, Graphics& g) {
  g.DrawPicture(badge.get(), 0, 0, g.Width(), g.Height(), 0, 0, badge->Width(), badge->Height());
}

// The answer comes from a member, so a test can try a press that is taken and one that is refused,
// then see from canvasUps whether the release arrived.
bool SampleWindow::Canvas1_MouseDown(Canvas&, int, int) { return takeCanvasPress; }
void SampleWindow::Canvas1_MouseUp(Canvas&, int, int) { ++canvasUps; }

// Folder "jpg" holds three files; "doc" holds one nested folder with two.
void SampleWindow::ListBox1_ExpandRow(ListBox& list, int row) {
  // The folder is known by its text in column 0, so renaming a folder in the constructor or here
  // means changing both places.
  const String name = list.Cell(row, 0);
  if (name == "jpg") {
    // The first row reads "900 Bytes" with "0" in column 2. That index is what the size sort works
    // from.
    for (int index : {0, 1, 2}) {
      list.AddRow({"File.jpg", String::FromInt(sizes[index]) + " Bytes", String::FromInt(index)});
    }
  } else if (name == "doc") {
    // Adds the folder alone; its two files come when it is expanded in turn and this handler runs
    // with its name.
    list.AddFolder("old docs");
  } else if (name == "old docs") {
    // Column 1 is left blank, yet these rows still have sizes to sort by: index 3 is 70000 and
    // index 4 is 1024.
    list.AddRow({"File.doc", "", "3"});
    list.AddRow({"File.doc", "", "4"});
  }
}

// Size sorts by the byte counts behind the rows, not by the shown text;
// equal sizes answer "first goes first" both ways.
bool SampleWindow::ListBox1_CompareRows(ListBox& list, int row1, int row2, int column, int& result) {
  // False leaves the other columns to the list's own comparison.
  if (column != 1) return false;
  // With indexes 1 and 0 this compares 1024 with 900 and answers 1. As text, "1024 Bytes" would
  // come before "900 Bytes".
  auto size = [&](int row) { return sizes[list.Cell(row, 2).toInt64()]; };
  result = size(row1) > size(row2) ? 1 : -1;
  return true;
}

bool SampleWindow::_FileOpen_Action() {
  log.push_back("Window.FileOpen");
  return true;
}

// Answers false where _FileOpen_Action answers true, so both results of a menu handler can be
// tried.
bool SampleWindow::_FileClose_Action() {
  log.push_back("Window.FileClose");
  return false;
}

bool SampleWindow::_NoSuchItem_Action() {
  log.push_back("Window.NoSuchItem");
  return true;
}

bool SampleWindow::Event_KeyDown(const String& key) {
  // An empty key is logged as -1, which also keeps at(0) from being called on an empty string.
  // Other keys are logged by the code of their first character.
  log.push_back("KeyDown " + String::FromInt(key.empty() ? -1 : key.at(0)));
  // Set by the test, to choose whether the window takes the key.
  return swallowKeys;
}
