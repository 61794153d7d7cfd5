// The plain controls: texts with CR line ends, popup rows with separators,
// progress values outside the bar, radio groups, text events.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

namespace {

const String kCR = String::FromChar(13);

// The window the tests share as a design, each making its own instance. Some starting values
// matter to them: Radio(0) and Other both begin selected but have different parents, Field is a
// password field, and Bar has maximum 0. The two Radio rows share a name and are told apart by
// index.
class Plain : public Window {
 public:
  Plain()
      : Window(
            {.title = "Plain", .width = 300, .height = 200},
            {
                {.name = "Group", .kind = ControlKind::GroupBox, .left = 0, .top = 0, .width = 150, .height = 80},
                {.name = "Radio",
                 .index = 0,
                 .kind = ControlKind::RadioButton,
                 .left = 5,
                 .top = 20,
                 .width = 140,
                 .height = 20,
                 .parent = "Group",
                 .caption = "first",
                 .value = true},
                {.name = "Radio",
                 .index = 1,
                 .kind = ControlKind::RadioButton,
                 .left = 5,
                 .top = 45,
                 .width = 140,
                 .height = 20,
                 .parent = "Group",
                 .caption = "second"},
                {.name = "Other",
                 .kind = ControlKind::RadioButton,
                 .left = 160,
                 .top = 20,
                 .width = 140,
                 .height = 20,
                 .caption = "alone",
                 .value = true},
                {.name = "Label",
                 .kind = ControlKind::StaticText,
                 .left = 0,
                 .top = 90,
                 .width = 300,
                 .height = 40,
                 .multiline = true},
                {.name = "Area", .kind = ControlKind::TextArea, .left = 0, .top = 130, .width = 150, .height = 60},
                {.name = "Field",
                 .kind = ControlKind::TextField,
                 .left = 160,
                 .top = 130,
                 .width = 140,
                 .height = 24,
                 .password = true},
                {.name = "Popup", .kind = ControlKind::PopupMenu, .left = 160, .top = 160, .width = 140, .height = 24},
                {.name = "Bar",
                 .kind = ControlKind::ProgressBar,
                 .left = 160,
                 .top = 60,
                 .width = 140,
                 .height = 12,
                 .maximum = 0},
            }) {}
};

// Compares two views of the same text: the Qt widget's own text() and blockCount(), which work
// with line feeds, and the control's Text(), which must give back the carriage returns it was set
// with.
TEST(ControlsTest, MultiLineTextsKeepTheirCRLineEnds) {
  auto window = Window::New<Plain>();
  // Two CRs in a row make an empty third line, so a conversion that merges line ends would show up
  // as three lines instead of four.
  const String text = "one" + kCR + "two" + kCR + kCR + "four";
  window->Get<StaticText>("Label")->SetText(text);
  EXPECT_EQ(window->Get<StaticText>("Label")->text(), QString("one\ntwo\n\nfour"));
  EXPECT_TRUE(window->Get<StaticText>("Label")->Text().equalsExactly(text));

  Ref<TextArea> area = window->Get<TextArea>("Area");
  area->SetText(text);
  EXPECT_EQ(area->blockCount(), 4);
  EXPECT_TRUE(area->Text().equalsExactly(text));
  // AppendText adds no line break of its own: the x joins the last line, giving "fourx", and the
  // CR then opens an empty one.
  area->AppendText("x" + kCR);
  EXPECT_TRUE(area->Text().equalsExactly(text + "x" + kCR));
}

// Separators count as rows, so with four additions the indexes are 0 for Work, 1 for a separator,
// 2 for the disk and 3 for the last separator. Code that maps a ListIndex back to its own data has
// to count them as well.
TEST(ControlsTest, PopupSeparatorsTakeARowIndex) {
  auto window = Window::New<Plain>();
  Ref<PopupMenu> popup = window->Get<PopupMenu>("Popup");
  int changes = 0;
  popup->Change = [&](PopupMenu&) { ++changes; };
  popup->AddRow("Work 232.57 GB");
  popup->AddSeparator();
  popup->AddRow(" /dev/disk0 ModelA 232.89 GB");
  popup->AddSeparator();
  EXPECT_EQ(popup->ListCount(), 4);
  EXPECT_TRUE(popup->RowIsSeparator(1));
  EXPECT_FALSE(popup->RowIsSeparator(2));
  // The leading space is part of the row's text and must survive.
  EXPECT_EQ(popup->List(2), " /dev/disk0 ModelA 232.89 GB");
  EXPECT_EQ(popup->List(1), "");
  popup->SetListIndex(2);
  EXPECT_EQ(popup->ListIndex(), 2);
  EXPECT_EQ(popup->Text(), " /dev/disk0 ModelA 232.89 GB");
  // With rows 0 to 3, index 9 is out of range and clears the selection instead of keeping row 2 or
  // stopping at the last row.
  popup->SetListIndex(9);
  EXPECT_EQ(popup->ListIndex(), -1);
  popup->DeleteAllRows();
  EXPECT_EQ(popup->ListIndex(), -1);
  // A lower bound only: the test does not fix how many Change events each call raises.
  EXPECT_GE(changes, 3);
}

// Value() returns the number the program set, while value() is what the Qt bar shows, held between
// 0 and the maximum. With maximum 10, setting 14 keeps 14 and shows 10; setting -3 keeps -3 and
// shows 0.
TEST(ControlsTest, ProgressValuesAreKeptAsGivenAndShownClamped) {
  auto window = Window::New<Plain>();
  Ref<ProgressBar> bar = window->Get<ProgressBar>("Bar");
  EXPECT_EQ(bar->maximum(), 0) << "maximum 0: an indefinite bar";
  bar->SetMaximum(10);
  bar->SetValue(14);
  EXPECT_EQ(bar->Value(), 14);
  EXPECT_EQ(bar->value(), 10);
  // Puts the kept 14 back to 0 before the range grows, so the next check starts from an empty bar.
  bar->SetValue(0);
  bar->SetMaximum(100);
  EXPECT_EQ(bar->value(), 0);
  bar->SetValue(-3);
  EXPECT_EQ(bar->Value(), -3);
  EXPECT_EQ(bar->value(), 0);
}

// Selecting Radio(1) must clear Radio(0), which shares its group box, and leave Other alone.
TEST(ControlsTest, RadioButtonsAreOneGroupPerParent) {
  auto window = Window::New<Plain>();
  int actions = 0;
  // Only Radio(1) has a handler, so the count of 1 shows that setting the value from code raises
  // Action once; the clearing of Radio(0) is not counted.
  window->Get<RadioButton>("Radio", 1)->Action = [&](RadioButton&) { ++actions; };
  window->Get<RadioButton>("Radio", 1)->SetValue(true);
  EXPECT_FALSE(window->Get<RadioButton>("Radio", 0)->Value());
  EXPECT_TRUE(window->Get<RadioButton>("Other")->Value()) << "outside the group box: a group of its own";
  EXPECT_EQ(actions, 1);
}

TEST(ControlsTest, TextFieldsReportChangesAndOfferKeysFirst) {
  auto window = Window::New<Plain>();
  window->Show();
  Ref<TextField> field = window->Get<TextField>("Field");
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  int changes = 0;
  field->TextChange = [&](TextField&) { ++changes; };
  // Returning true takes the key, so it never reaches the text; false lets the field handle it as
  // usual.
  field->KeyDown = [](TextField&, const String& key) { return key == "x"; };
  field->setFocus();
  // Of the three keys, a and b change the text and x is taken by KeyDown, which leaves "ab" and
  // two TextChange events.
  QTest::keyClicks(field.get(), "axb");
  EXPECT_EQ(field->Text(), "ab");
  EXPECT_EQ(changes, 2);
  // Setting the text from code raises TextChange just as typing does, so a handler that calls
  // SetText on its own field has to allow for being entered again.
  field->SetText("set by code");
  EXPECT_EQ(changes, 3);
}

}  // namespace
