// The format manager's left half and its custom-format list, against the
// real scanner's list fetched through the privileged shell (fake sudo).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "core/GlobalState.h"
#include "core/LanguageStrings.h"
#include "core/Pictures.h"
#include "formats/CustomFormatNames.h"
#include "ui/formats/FormatsManager.h"
#include "platform/gui/TestHooks.h"
#include "salvage/CustomFormatFile.h"
#include "tests/formats/FormatsTestSupport.h"

namespace {

namespace L = gKestrelmoorLanguageStrings;
using namespace TallowmereFunctions;
using Strings = std::vector<std::string>;

std::vector<std::string> Names(const std::vector<String>& list) {
  std::vector<std::string> names;
  for (const String& s : list) names.push_back(s.bytes());
  return names;
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class FormatsWindow : public FormatsFixture {};

TEST_F(FormatsWindow, BootDiscModeSaysTheManagerIsNotAvailable) {
  UseBootDiscMode();
  messages_.Expect(1);
  ShowFormatsManager(nullptr);
  EXPECT_EQ(messages_.messages(), Strings{"This feature is not available when booted from the boot CD."});
  EXPECT_TRUE(Window::OpenWindows().empty());
}

// Opened as the scan window opens it: modal, the scanner's list for the
// flags, Save only once that list is complete, then every format kept.
TEST_F(FormatsWindow, OpensModallyWithTheScannersListAndSaveKeepsEveryFormat) {
  const Strings expected = ScannerList("00010");
  ASSERT_FALSE(expected.empty());
  StoreCustomFormats({{"Harbour Log", "hlg"}});
  bool saveWaited = false;
  std::shared_ptr<gAuthenticatedShell*> shell = std::make_shared<gAuthenticatedShell*>(nullptr);
  TestHooks::AnswerNextModalOf<TallowmereFormatsWindow>([&](TallowmereFormatsWindow& manager) {
    *shell = &manager.gAuthenticatedShell4;
    saveWaited = !manager.PushButton1()->Enabled();
    ASSERT_TRUE(WaitForList(manager));
    EXPECT_EQ(Rows(*manager.ListBox2()), expected);
    EXPECT_EQ(Rows(*manager.ListBox1()), Strings{"Harbour Log"});
    EXPECT_EQ(Rows(*manager.ListBox1(), 1), Strings{"hlg"});
    EXPECT_TRUE(manager.PushButton1()->Enabled());
    manager.PushButton1()->Push();
  });
  ShowFormatsManager(nullptr);
  EXPECT_TRUE(saveWaited);
  Strings all{"Harbour Log"};
  all.insert(all.end(), expected.begin(), expected.end());
  EXPECT_EQ(Names(salvageformats), all);
  // One request, one scanner started (however often the shell authenticated),
  // and nothing left running once the list was in.
  EXPECT_EQ(ScannerStarts(), 1);
  ASSERT_TRUE(*shell);
  EXPECT_FALSE((*shell)->IsRunning());
  EXPECT_TRUE(Window::OpenWindows().empty());
}

// A shell that cannot go on (sudo asks something it cannot answer) is
// reported, and the request brings no list: Save stays off.
TEST_F(FormatsWindow, AShellThatCannotGoOnIsReportedAndSaveStaysOff) {
  qputenv("FAKE_SUDO_EXTRA_PROMPT", "Verification code:");
  messages_.Expect(1);
  auto manager = OpenManager();
  ASSERT_TRUE(WaitFor([&] { return !messages_.messages().empty(); }, 30000));
  unsetenv("FAKE_SUDO_EXTRA_PROMPT");
  EXPECT_NE(messages_.messages()[0].find("Verification code:"), std::string::npos) << messages_.messages()[0];
  EXPECT_TRUE(WaitFor([&] { return !manager->gAuthenticatedShell4.IsRunning(); }));
  Spin(300);
  EXPECT_FALSE(manager->ListComplete());
  EXPECT_FALSE(manager->PushButton1()->Enabled());
  EXPECT_EQ(manager->ListBox2()->ListCount(), 0);
  manager->Close();
}

// The category cells: a click sets the flags (never toggles), the list is
// fetched anew for them, and the cells show the flags.
TEST_F(FormatsWindow, CategoryCellsSetTheFlagsAndFetchTheListAnew) {
  auto manager = OpenManager();
  ASSERT_TRUE(WaitForList(*manager));
  Ref<ListBox> cells = manager->ListBox4();
  auto click = [&](int cell) {
    const QRect row = cells->visualItemRect(cells->ItemAt(0));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {},
                      QPoint(cells->columnViewportPosition(cell) + 50, row.top() + 50));
  };
  auto shot = [&](int cell) {
    const QRect row = cells->visualItemRect(cells->ItemAt(0));
    // The cell within its edges, where the list draws a focus frame.
    return cells->viewport()->grab().toImage().copy(cells->columnViewportPosition(cell) + 4, row.top() + 4, 92, 92);
  };

  // Where tile and tiledown differ most, clear of the icon and the mark.
  const QImage up = tile()->Image(), down = tiledown()->Image();
  QPoint probe;
  int most = -1;
  for (int y = 0; y < 92; ++y)
    for (int x = 84; x < 92; ++x) {
      const int diff = std::abs(qGray(up.pixel(x + 4, y + 4)) - qGray(down.pixel(x + 4, y + 4)));
      if (diff > most) most = diff, probe = QPoint(x, y);
    }
  ASSERT_GT(most, 20);
  auto onTile = [&](const QImage& cell, const QImage& picture) {
    return std::abs(qGray(cell.pixel(probe)) - qGray(picture.pixel(probe + QPoint(4, 4)))) <= 6;
  };
  for (int cell = 0; cell < 5; ++cell) EXPECT_TRUE(onTile(shot(cell), cell == 3 ? down : up)) << cell;
  const QImage quillbrookTicked = shot(3), hollowmereCrossed = shot(0);

  const struct {
    int cell;
    const char* flags;
  } clicks[] = {{2, "00100"}, {0, "11111"}, {4, "00001"}, {1, "01000"}, {3, "00010"}, {3, "00010"}};
  for (const auto& c : clicks) {
    const int starts = ScannerStarts();
    click(c.cell);
    EXPECT_EQ(gPrefs_SalvageFilter.bytes(), c.flags);
    EXPECT_FALSE(manager->PushButton1()->Enabled()) << "Save waits for the new list";
    ASSERT_TRUE(WaitForList(*manager)) << c.flags;
    EXPECT_EQ(ScannerStarts(), starts + 1);
    EXPECT_EQ(Rows(*manager->ListBox2()), ScannerList(c.flags)) << c.flags;
    Spin(50);
    if (std::string(c.flags) == "11111") {
      for (int cell = 0; cell < 5; ++cell) EXPECT_TRUE(onTile(shot(cell), down)) << cell;
      EXPECT_EQ(shot(3), quillbrookTicked);
      EXPECT_NE(shot(0), hollowmereCrossed);
    }
    if (std::string(c.flags) == "00001") {
      EXPECT_NE(shot(3), quillbrookTicked);
    }
  }
  EXPECT_EQ(shot(0), hollowmereCrossed);
  EXPECT_EQ(shot(3), quillbrookTicked);
  manager->Close();
}

TEST_F(FormatsWindow, SearchSelectsTheRowsHoldingTheText) {
  auto manager = OpenManager();
  ASSERT_TRUE(WaitForList(*manager));
  Ref<TextField> field = manager->EditField1();
  field->SelectAll();
  QTest::keyClicks(field.get(), "jP");
  Strings holding;
  for (const std::string& row : Rows(*manager->ListBox2())) {
    if (String(row).contains("jp")) holding.push_back(row);
  }
  ASSERT_FALSE(holding.empty());
  EXPECT_EQ(SelectedRows(*manager->ListBox2()), holding);
  field->SetText("");
  EXPECT_TRUE(SelectedRows(*manager->ListBox2()).empty());
  field->SetText("no format is called this");
  EXPECT_TRUE(SelectedRows(*manager->ListBox2()).empty());
  manager->Close();
}

// Save: the chosen custom formats first, then the chosen scanner formats;
// a list with nothing chosen gives all its rows. File > Close keeps the old
// choice.
TEST_F(FormatsWindow, SaveKeepsTheChosenFormatsCustomOnesFirst) {
  const Strings scanner = ScannerList("00010");
  const struct {
    const char* what;
    std::vector<int> custom;
    Strings scannerChosen;
  } cases[] = {
      {"nothing chosen", {}, {}},
      {"two scanner formats", {}, {"PNG Image", "GIF Image"}},
      {"one custom format", {1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreCustomFormats({{"Harbour Log", "hlg"}, {"Quay Card", "qc"}});
    auto manager = OpenManager();
    ASSERT_TRUE(WaitForList(*manager));
    for (int row : c.custom) manager->ListBox1()->SetSelected(row, true);
    Ref<ListBox> list = manager->ListBox2();
    for (int row = 0; row < list->ListCount(); ++row) {
      const std::string name = list->Cell(row, 0).bytes();
      list->SetSelected(row, std::count(c.scannerChosen.begin(), c.scannerChosen.end(), name) > 0);
    }
    manager->PushButton1()->Push();
    ASSERT_TRUE(WaitFor([&] { return manager->IsClosed(); }));
    Strings expected = c.custom.empty() ? Strings{"Harbour Log", "Quay Card"} : Strings{"Quay Card"};
    for (const std::string& name : scanner)
      if (c.scannerChosen.empty() || std::count(c.scannerChosen.begin(), c.scannerChosen.end(), name))
        expected.push_back(name);
    EXPECT_EQ(Names(salvageformats), expected);
  }
  const std::vector<String> kept = salvageformats;
  auto manager = OpenManager();
  ASSERT_TRUE(manager->HandleMenu("FileClose"));
  EXPECT_TRUE(manager->IsClosed());
  EXPECT_EQ(Names(salvageformats), Names(kept));
  EXPECT_FALSE(manager->gAuthenticatedShell4.IsRunning());
}

// A name edited in the list is made safe, saved, and read back from the
// file; an edit that changes nothing writes nothing.
TEST_F(FormatsWindow, RenamedFormatsAreNormalisedAndOnlyRealChangesAreWritten) {
  StoreCustomFormats({{"Harbour Log", "hlg"}, {"Quay Card", "qc"}});
  auto manager = OpenManager();
  Ref<ListBox> list = manager->ListBox1();

  // Once as the user does it: the editor, typing, Return.
  list->EditCell(1, 0);
  QLineEdit* editor = list->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, "Ship...Card");
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return SavedFormats().size() == 2 && SavedFormats()[1].first == "Ship.Card"; }));
  EXPECT_EQ(Rows(*manager->ListBox1()), (Strings{"Harbour Log", "Ship.Card"}));

  const struct {
    std::string typed, expected;
  } cases[] = {
      {"a...b", "a.b"},        {"...", "Unknown"}, {"tab\there", "tab.here"},
      {"caf\xC3\xA9", "caf."}, {"", "caf."},  // emptied: the name it had
  };
  for (const auto& c : cases) {
    list = manager->ListBox1();
    list->SetCell(0, 0, c.typed);
    manager->ListBox1_CellLostFocus(*list, 0, 0);
    EXPECT_EQ(manager->ListBox1()->Cell(0, 0).bytes(), c.expected) << c.typed;
    EXPECT_EQ(Salvage_CustomTypesName[0].bytes(), c.expected) << c.typed;
    EXPECT_EQ(SavedFormats()[0], std::make_pair(c.expected, std::string("hlg"))) << c.typed;
  }
  const ino_t before = InodeOf(CustomFile());
  list = manager->ListBox1();
  manager->ListBox1_CellLostFocus(*list, 1, 0);  // left as it was
  EXPECT_EQ(InodeOf(CustomFile()), before);

  // A name too long to name the folder its files are salvaged into is
  // refused with a message; the format keeps its name and nothing is written.
  for (const size_t length : {size_t(256), size_t(5000)}) {
    messages_.Expect(1);
    list = manager->ListBox1();
    list->SetCell(1, 0, std::string(length, 'n'));
    manager->ListBox1_CellLostFocus(*list, 1, 0);
    EXPECT_EQ(messages_.messages().back(), L::kText_CustomFormatNameTooLong().bytes()) << length;
    EXPECT_EQ(manager->ListBox1()->Cell(1, 0).bytes(), "Ship.Card") << length;
    EXPECT_EQ(InodeOf(CustomFile()), before) << length;
  }
  list = manager->ListBox1();
  list->SetCell(1, 0, std::string(255, 'n'));
  manager->ListBox1_CellLostFocus(*list, 1, 0);
  EXPECT_EQ(SavedFormats()[1].first, std::string(255, 'n')) << "the longest a file name holds";
  manager->Close();
}

// Backspace removes the selected rows and the same entries of both lists,
// and writes the file only when something went.
TEST_F(FormatsWindow, BackspaceRemovesSelectedRowsWithTheirEntries) {
  StoreCustomFormats({{"Alpha", "a"}, {"Bravo", "b"}, {"Charlie", "c"}, {"Delta", "d"}, {"Echo", "e"}});
  auto manager = OpenManager();
  Ref<ListBox> list = manager->ListBox1();
  auto parallel = [&] {
    // Row i, name i, and the extension of definition i belong together.
    Strings fromLists;
    for (size_t i = 0; i < Salvage_CustomTypesName.size(); ++i)
      fromLists.push_back(Salvage_CustomTypesName[i].bytes() + "|" +
                          CustomFormatNames::ExtensionOf(Salvage_CustomTypesData[i]).bytes());
    Strings fromRows;
    for (int row = 0; row < list->ListCount(); ++row)
      fromRows.push_back(list->Cell(row, 0).bytes() + "|" + list->Cell(row, 1).bytes());
    EXPECT_EQ(fromRows, fromLists);
    return fromRows;
  };
  list->setFocus();
  // Two neighbours and the last row at once (the list itself allows one, so
  // the rows are marked directly), then one as a click leaves it.
  for (int row : {1, 2, 4}) list->ItemAt(row)->setSelected(true);
  QTest::keyClick(list.get(), Qt::Key_Backspace);
  EXPECT_EQ(parallel(), (Strings{"Alpha|a", "Delta|d"}));
  EXPECT_EQ(SavedFormats(), (std::vector<std::pair<std::string, std::string>>{{"Alpha", "a"}, {"Delta", "d"}}));
  list->SetListIndex(0);
  QTest::keyClick(list.get(), Qt::Key_Backspace);
  EXPECT_EQ(parallel(), (Strings{"Delta|d"}));
  EXPECT_EQ(SavedFormats().size(), 1u);

  const ino_t before = InodeOf(CustomFile());
  list->SetListIndex(-1);
  QTest::keyClick(list.get(), Qt::Key_Backspace);  // nothing selected
  QTest::keyClick(list.get(), ':');
  QTest::keyClick(list.get(), '/');
  EXPECT_EQ(parallel(), (Strings{"Delta|d"}));
  EXPECT_EQ(InodeOf(CustomFile()), before);
  manager->Close();
}

}  // namespace
