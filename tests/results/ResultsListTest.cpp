// The scan window's results list on Qt's offscreen platform: folders opened
// into ranges and file rows, sorting by each column, the selection, and rows
// that keep their own files while others are found.
#include <QFile>

#include "core/StringRoutines.h"
#include "ui/scan/TallowmereWindow.h"
#include "tests/scan/ScanWindowSupport.h"

using namespace scantest;

namespace {

using ResultsListWindow = ScanWindowFixture;

// The files a list's rows show, by start, from `first` on for `count` rows.
std::vector<uint64_t> StartsOfRows(TallowmereWindow& window, int first, int count) {
  std::vector<uint64_t> starts;
  for (int row = first; row < first + count; ++row) {
    const RecordId id = window.RowRecord(row);
    starts.push_back(id == kNoRecord ? UINT64_MAX : window.Files().Start(id));
  }
  return starts;
}

TEST_F(ResultsListWindow, ATypeOfMoreThanAHundredFilesOpensIntoRangesAndARangeIntoItsFiles) {
  auto window = Open("disk7s1");
  // 250 pictures with a document after every hundredth, so the pictures'
  // places among all files are not their running numbers.
  for (uint64_t i = 0; i < 250; ++i) {
    window->Process_FoundFile(i % 2 ? "jpg" : "NONE", "JPEG", 1000 + i * 10, 900 + i, "/dev/x");
    if (i % 100 == 99) window->Process_FoundFile("pdf", "PDF", 1000 + i * 10 + 5, 1, "/dev/x");
  }
  window->ShowFileCounts();
  auto list = window->ListBox1();
  const int jpeg = window->TypeRow("jpeg");
  list->SetExpanded(jpeg, true);
  ASSERT_EQ(list->ListCount(), 2 + 3);
  std::vector<std::string> ranges;
  for (int row = jpeg + 1; row <= jpeg + 3; ++row) {
    EXPECT_TRUE(list->RowIsFolder(row));
    EXPECT_EQ(list->Cell(row, ResultsList::kDescriptionColumn), "JPEG");
    EXPECT_EQ(list->Cell(row, ResultsList::kIndexColumn), "");
    ranges.push_back(list->Cell(row, ResultsList::kCountColumn).toStdString());
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"1-100", "101-200", "201-250"}));

  list->SetExpanded(jpeg + 2, true);  // 101-200
  ASSERT_EQ(list->ListCount(), 2 + 3 + 100);
  const int first = jpeg + 3;
  // The 101st picture stands after the first document: place 101 of all.
  EXPECT_EQ(list->Cell(first, ResultsList::kDescriptionColumn), "File");  // extension "NONE"
  EXPECT_EQ(list->Cell(first, ResultsList::kSizeColumn), "1,000 Bytes");
  EXPECT_EQ(list->Cell(first, ResultsList::kIndexColumn), "101");
  EXPECT_EQ(list->Cell(first, ResultsList::kCountColumn), "");
  EXPECT_EQ(list->Cell(first, ResultsList::kOffsetColumn), "2000");
  EXPECT_EQ(list->Cell(first + 1, ResultsList::kDescriptionColumn), "File.jpg");
  EXPECT_EQ(list->Cell(first + 99, ResultsList::kIndexColumn), "200");
  EXPECT_EQ(StartsOfRows(*window, first, 1), std::vector<uint64_t>{2000});
  EXPECT_EQ(window->RowRecords(jpeg + 2).size(), 100u);
  EXPECT_EQ(window->Files().Start(window->RowRecords(jpeg + 2).back()), 2990u);
  EXPECT_EQ(window->RowRecords(jpeg).size(), 250u);

  // A type of a hundred files or fewer opens straight into its files.
  const int pdf = window->TypeRow("pdf");
  list->SetExpanded(pdf, true);
  EXPECT_EQ(list->Cell(pdf + 1, ResultsList::kDescriptionColumn), "File.pdf");
  EXPECT_EQ(list->Cell(pdf + 2, ResultsList::kIndexColumn), "201");
  EXPECT_FALSE(list->RowIsFolder(pdf + 1));
}

TEST_F(ResultsListWindow, EachColumnSortsByItsValueAndTiesKeepTheirOrder) {
  auto window = Open("disk7s1");
  // Starts 9, 10, 100 and lengths 1,024, 900, 900: as texts, "10" < "100" <
  // "9" and "1.0 KB" < "900 Bytes".
  window->Process_FoundFile("a", "Doc", 9, 1024, "/dev/x");
  window->Process_FoundFile("b", "Doc", 10, 900, "/dev/x");
  window->Process_FoundFile("c", "Doc", 100, 900, "/dev/x");
  for (uint64_t i = 0; i < 12; ++i) window->Process_FoundFile("gif", "GIF", 1000 + i, 1, "/dev/x");
  window->Process_FoundFile("png", "PNG", 5000, 1, "/dev/x");
  window->ShowFileCounts();
  auto list = window->ListBox1();
  const int doc = window->TypeRow("Doc");
  list->SetExpanded(doc, true);

  auto sortBy = [&](int column, int direction) {
    list->SetSortedColumn(column);
    list->SetColumnSortDirection(column, direction);
    list->Sort();
  };
  sortBy(ResultsList::kSizeColumn, 1);
  EXPECT_EQ(StartsOfRows(*window, window->TypeRow("Doc") + 1, 3), (std::vector<uint64_t>{10, 100, 9}));
  sortBy(ResultsList::kSizeColumn, -1);
  EXPECT_EQ(StartsOfRows(*window, window->TypeRow("Doc") + 1, 3), (std::vector<uint64_t>{9, 10, 100}));
  sortBy(ResultsList::kOffsetColumn, -1);
  EXPECT_EQ(StartsOfRows(*window, window->TypeRow("Doc") + 1, 3), (std::vector<uint64_t>{100, 10, 9}));
  sortBy(ResultsList::kOffsetColumn, 1);
  EXPECT_EQ(StartsOfRows(*window, window->TypeRow("Doc") + 1, 3), (std::vector<uint64_t>{9, 10, 100}));
  sortBy(ResultsList::kIndexColumn, 1);  // the index column sorts as text: "0", "1", "2" here
  EXPECT_EQ(StartsOfRows(*window, window->TypeRow("Doc") + 1, 3), (std::vector<uint64_t>{9, 10, 100}));

  // Type folders by their counts, as numbers: 1 (PNG), 3 (Doc), 12 (GIF);
  // by size they all tie and keep their order.
  list->SetExpanded(window->TypeRow("Doc"), false);
  sortBy(ResultsList::kCountColumn, 1);
  auto types = [&] {
    std::vector<std::string> order;
    for (int row = 0; row < list->ListCount(); ++row)
      order.push_back(list->Cell(row, ResultsList::kDescriptionColumn).toStdString());
    return order;
  };
  EXPECT_EQ(types(), (std::vector<std::string>{"PNG", "Doc", "GIF"}));
  sortBy(ResultsList::kSizeColumn, 1);
  EXPECT_EQ(types(), (std::vector<std::string>{"PNG", "Doc", "GIF"}));
  sortBy(ResultsList::kDescriptionColumn, -1);
  EXPECT_EQ(list->Cell(0, ResultsList::kDescriptionColumn), "PNG");
  EXPECT_EQ(list->Cell(2, ResultsList::kDescriptionColumn), "Doc");
}

TEST_F(ResultsListWindow, RangeFoldersSortByTheirFirstFile) {
  auto window = Open("disk7s1");
  for (uint64_t i = 0; i < 1001; ++i) window->Process_FoundFile("gif", "GIF", i, 1, "/dev/x");
  window->ShowFileCounts();
  auto list = window->ListBox1();
  list->SetExpanded(0, true);
  ASSERT_EQ(list->ListCount(), 1 + 11);
  list->SetSortedColumn(ResultsList::kCountColumn);
  list->SetColumnSortDirection(ResultsList::kCountColumn, -1);
  list->Sort();
  EXPECT_EQ(list->Cell(1, ResultsList::kCountColumn), "1001-1001");
  EXPECT_EQ(list->Cell(2, ResultsList::kCountColumn), "901-1000");
  EXPECT_EQ(list->Cell(11, ResultsList::kCountColumn), "1-100");
}

TEST_F(ResultsListWindow, TheSelectionSwitchesSalvageAndASingleFileRowStartsItsPreview) {
  auto window = Open("disk7s1");
  window->Process_FoundFile("pdf", "PDF", 4096, 10, "/dev/x");
  window->Process_FoundFile("pdf", "PDF", 8192, 10, "/dev/x");
  window->ShowFileCounts();
  auto list = window->ListBox1();
  auto salvage = window->Get<PushButton>("PushButton1");
  list->SetExpanded(0, true);
  const String second = gKestrelmoorGlobals1::Str_Num(uint64_t{window->RowRecord(2)});
  auto previews = [&] {
    const std::string log = LogText().toStdString(), line = "Preview of found file";
    int count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  };

  list->SetListIndex(0);  // the type folder
  EXPECT_TRUE(salvage->Enabled());
  EXPECT_EQ(previews(), 0);
  list->SetListIndex(2);  // one file row
  EXPECT_TRUE(salvage->Enabled());
  EXPECT_EQ(previews(), 1);
  EXPECT_TRUE(LogText().contains("Preview of found file " + second));
  list->SetSelected(1, true);  // two file rows
  EXPECT_TRUE(salvage->Enabled());
  EXPECT_EQ(previews(), 1);
  list->SetListIndex(-1);
  EXPECT_FALSE(salvage->Enabled());
}

TEST_F(ResultsListWindow, RowsKeepTheirOwnFilesWhenFilesAreFoundBeforeThem) {
  auto window = Open("disk7s1");
  window->Process_FoundFile("pdf", "PDF", 5000, 300, "/dev/x");
  window->Process_FoundFile("pdf", "PDF", 6000, 200, "/dev/x");
  window->ShowFileCounts();
  auto list = window->ListBox1();
  list->SetExpanded(0, true);
  ASSERT_EQ(StartsOfRows(*window, 1, 2), (std::vector<uint64_t>{5000, 6000}));

  // Found later, standing before both in the order of starts.
  window->Process_FoundFile("pdf", "PDF", 100, 999, "/dev/x");
  window->Process_FoundFile("pdf", "PDF", 200, 100, "/dev/x");
  window->ShowFileCounts();
  EXPECT_EQ(list->Cell(0, ResultsList::kCountColumn), "4");
  EXPECT_EQ(StartsOfRows(*window, 1, 2), (std::vector<uint64_t>{5000, 6000}));
  list->SetSortedColumn(ResultsList::kSizeColumn);
  list->Sort();
  EXPECT_EQ(StartsOfRows(*window, 1, 2), (std::vector<uint64_t>{6000, 5000}));
  list->SetListIndex(1);
  EXPECT_TRUE(
      LogText().contains("Preview of found file " + gKestrelmoorGlobals1::Str_Num(uint64_t{window->RowRecord(1)})));

  // After the results are emptied, an old row's file is no file at all.
  const int64_t oldTag = list->RowTag(1);
  window->Cleanup_Reset();
  EXPECT_FALSE(window->Files().Has(static_cast<RecordId>(oldTag)));
}

}  // namespace
