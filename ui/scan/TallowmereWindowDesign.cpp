// The scan window's design: its frame and every visible control.
#include "core/LanguageStrings.h"
#include "results/ResultsListRows.h"
#include "ui/scan/TallowmereWindow.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

// The small system font at 10 pixels, which every control but the
// instructions uses.
ControlDesign Small(ControlDesign row) {
  // The row arrives by value and leaves changed only in its three font fields. A font given inside
  // a wrapped row is therefore overwritten here, while its other settings, such as the bold of the
  // two group boxes, pass through. A control that needs another font has to stay unwrapped, as
  // StaticText2 does.
  row.fontName = "SmallSystem";
  row.fontSize = 10;
  row.fontSizeInPixels = true;
  return row;
}

}  // namespace

// The minimum equals the opening size, so the layout in Controls need not fit into less than 800
// by 500: its rightmost button ends at 790 and the count text at 495. A control placed beyond
// these bounds needs the figures here raised with it.
WindowDesign TallowmereWindow::Design() {
  return {.title = L::kCaption_Salvage(),
          .width = 800,
          .height = 500,
          .minWidth = 800,
          .minHeight = 500,
          .maxWidth = 32000,
          .maxHeight = 32000,
          .resizable = true,
          .frame = Frame::Document,
          .placement = Placement::OverParent,
          .closeBox = true,
          .minimizeBox = true,
          .zoomBox = true};
}

// Names and indices are lookup keys: other methods fetch a control through Get, and the two
// choices of a group share one name and differ only by index. Renaming a group box, for instance,
// would make ShareTheChoicesColumn return without moving anything.
std::vector<ControlDesign> TallowmereWindow::Controls() {
  using K = ControlKind;
  // Positions count from the window even for a control with a parent: RadioButton2 starts at 140
  // in a box whose top is 120. Designated initialisers must follow the order in which
  // ControlDesign declares its members. In each pair of choices exactly one starts with the value
  // true.
  return {
      Small({.name = "GroupBox2",
             .kind = K::GroupBox,
             .left = 5,
             .top = 5,
             .width = 245,
             .height = 110,
             .bold = true,
             .caption = L::kCaption_Options()}),
      Small({.name = "PushButton2",
             .kind = K::PushButton,
             .left = 15,
             .top = 30,
             .width = 225,
             .height = 30,
             .parent = "GroupBox2",
             .helpTag = L::kText_ButtonFileFormats(),
             .caption = L::kCaption_SupportFileFormats()}),
      Small({.name = "RadioButton1",
             .index = 0,
             .kind = K::RadioButton,
             .left = 15,
             .top = 68,
             .width = 225,
             .height = 20,
             .parent = "GroupBox2",
             .caption = L::kCaption_FreeSpaceOnly(),
             .value = true}),
      Small({.name = "RadioButton1",
             .index = 1,
             .kind = K::RadioButton,
             .left = 15,
             .top = 88,
             .width = 225,
             .height = 20,
             .parent = "GroupBox2",
             .caption = L::kCaption_EntireDeviceAllFiles(),
             .value = false}),
      Small({.name = "GroupBox1",
             .kind = K::GroupBox,
             .left = 5,
             .top = 120,
             .width = 245,
             .height = 65,
             .bold = true,
             .caption = L::kCaption_Speed()}),
      Small({.name = "RadioButton2",
             .index = 0,
             .kind = K::RadioButton,
             .left = 15,
             .top = 140,
             .width = 225,
             .height = 20,
             .parent = "GroupBox1",
             .caption = L::kCaption_FastScanBlockByBlock(),
             .value = true}),
      Small({.name = "RadioButton2",
             .index = 1,
             .kind = K::RadioButton,
             .left = 15,
             .top = 160,
             .width = 225,
             .height = 20,
             .parent = "GroupBox1",
             .caption = L::kCaption_SlowScanByteByByte(),
             .value = false}),
      {.name = "StaticText2",
       .kind = K::StaticText,
       .left = 260,
       .top = 12,
       .width = 530,
       .height = 138,
       .locks = Lock::Left | Lock::Top | Lock::Right,
       .fontName = "System",
       // 14 in the unit the design was drawn in, where a point was a pixel;
       // 14 points here would not fit the box.
       .fontSize = 14,
       .fontSizeInPixels = true,
       .align = Align::Center,
       .multiline = true,
       .caption = L::kText_SalvageInstructions()},
      Small({.name = "PushButton4",
             .kind = K::PushButton,
             .left = 260,
             .top = 155,
             .width = 170,
             .height = 30,
             .helpTag = L::kText_ButtonImportScan(),
             .caption = L::kCaption_ImportPriorScan(),
             .isDefault = true}),
      Small({.name = "PushButton3",
             .kind = K::PushButton,
             .left = 442,
             .top = 155,
             .width = 170,
             .height = 30,
             .locks = Lock::Left | Lock::Top | Lock::Right,
             .helpTag = L::kText_ButtonStartScan(),
             .caption = L::kCaption_StartNewScan(),
             .isDefault = true}),
      Small({.name = "PushButton1",
             .kind = K::PushButton,
             .left = 620,
             .top = 155,
             .width = 170,
             .height = 30,
             .locks = Lock::Top | Lock::Right,
             .enabled = false,
             .helpTag = L::kText_ButtonSalvageSelected(),
             .caption = L::kCaption_SalvageSelectedFiles()}),
      Small({.name = "ListBox1",
             .kind = K::ListBox,
             .left = 0,
             .top = 195,
             .width = 800,
             .height = 275,
             .locks = Lock::All,
             .columnCount = ResultsList::kColumnCount,
             .columnWidths = ResultsList::ColumnWidths(),
             .heading = ResultsList::HeadingLine(),
             .hasHeading = true,
             .hierarchical = true,
             .multipleSelection = true,
             .resizableColumns = true,
             .dragRows = false,
             .scrollVertical = true,
             .scrollHorizontal = false,
             .focusRing = true}),
      Small({.name = "StaticText1",
             .kind = K::StaticText,
             .left = 0,
             .top = 475,
             .width = 800,
             .height = 20,
             .locks = Lock::Left | Lock::Right | Lock::Bottom,
             .align = Align::Center,
             .caption = L::kText_FilesFound()}),
  };
}

// Without the formats button the Options box would keep an empty band where
// the button sat. The Options and Speed boxes share the column beside the
// instructions instead, as high as it is, each with its two choices in the
// middle of its body.
void TallowmereWindow::ShareTheChoicesColumn() {
  auto options = Get<GroupBox>("GroupBox2");
  auto speed = Get<GroupBox>("GroupBox1");
  // The new bounds of each box depend on the other, so with either one missing nothing moves.
  if (!options || !speed) return;
  // The measures are taken before any box changes. Read after SetHeight, the gap would come from
  // the shortened Options box, 120 - 92 = 28 instead of 120 - 115 = 5.
  const int top = options->Top();
  const int bottom = speed->Top() + speed->Height();
  const int gap = speed->Top() - (options->Top() + options->Height());
  // With the designed bounds this is (185 - 5 - 5) / 2 = 87, the half pixel dropped.
  const int height = (bottom - top - gap) / 2;
  options->SetHeight(height);
  // Speed gets what remains down to the old bottom rather than the same height again, so it takes
  // the odd pixel: top 5 + 87 + 5 = 97, height 185 - 97 = 88. The column still ends at 185, and a
  // second call arrives at the same bounds.
  speed->SetBounds(speed->Left(), top + height + gap, speed->Width(), bottom - (top + height + gap));

  // As in the designed Speed box: the caption takes the top 20 pixels, a
  // choice is 20 high, and the bottom edge keeps 5 clear.
  constexpr int kCaption = 20, kChoice = 20, kEdge = 5;
  auto centre = [&](GroupBox& box, const char* name) {
    // Half of the spare height goes above the first choice. The designed Speed box, 65 high, has
    // none to spare and gives 20; heights of 87 and 88 spare 22 and 23, and both give 31.
    const int first = kCaption + (box.Height() - kCaption - kEdge - 2 * kChoice) / 2;
    // No box top is added, so these are distances from the box's own top edge, here 31 and 51. A
    // missing choice is skipped and the other keeps its place.
    for (int index : {0, 1})
      if (auto choice = Get<RadioButton>(name, index)) choice->SetTop(first + index * kChoice);
  };
  // Centring reads the box's height, so it has to follow the resizing: at the old height of 110
  // the first choice would land at 42.
  centre(*options, "RadioButton1");
  centre(*speed, "RadioButton2");
}
