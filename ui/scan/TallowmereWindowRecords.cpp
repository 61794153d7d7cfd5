// The found files as the window shows them: the count under the list and one
// folder row per type, counting its files.
#include <QTimer>

#include "core/LanguageStrings.h"
#include "core/StringRoutines.h"
#include "salvage/CustomFormatFile.h"
#include "results/ResultsListRows.h"
#include "ui/scan/TallowmereWindow.h"

bool TallowmereWindow::Process_ValidType(const String& type) const {
  const std::vector<String>& formats = TallowmereFunctions::salvageformats;
  if (formats.empty()) return true;
  for (const String& format : formats)
    if (format == type) return true;
  return false;
}

void TallowmereWindow::Process_FoundFile(const String& extension, const String& type, uint64_t start, uint64_t length,
                                         const String& source) {
  if (!Process_ValidType(type)) return;
  const FoundFiles::AddResult added = files_.Add(extension, type, start, length, source);
  if (added.outcome != FoundFiles::Outcome::Added) return;

  if (added.firstOfType) {
    typeRows_[added.typeKey] = AddTypeRow(type);
  } else {
    typesToRecount_.insert(added.typeKey);
  }
  // A scan may report thousands of files a second: the texts follow once
  // per pass of the event loop, not once per file.
  ScheduleFileCounts();
}

void TallowmereWindow::ScheduleFileCounts() {
  if (countsPending_) return;
  countsPending_ = true;
  QTimer::singleShot(0, this, [this] { ShowFileCounts(); });
}

void TallowmereWindow::ShowFileCounts() {
  countsPending_ = false;
  for (uint32_t key : typesToRecount_) {
    auto row = typeRows_.find(key);
    if (row != typeRows_.end())
      row->second->setText(ResultsList::kCountColumn,
                           gKestrelmoorGlobals1::Str_Num(uint64_t{files_.TypeCount(key)}).toQString());
  }
  typesToRecount_.clear();
  ShowCountText();
}

void TallowmereWindow::ShowCountText() {
  const String count = gKestrelmoorGlobals1::Str_Num(uint64_t{files_.Count()}, ",#");
  Get<StaticText>("StaticText1")->SetText(gKestrelmoorLanguageStrings::kText_FilesFound().replaceAll("0", count));
}

int TallowmereWindow::TypeRow(const String& type) const {
  for (const auto& [key, item] : typeRows_)
    if (files_.TypeName(key) == type) return ListBox1()->RowOf(item);
  return -1;
}

void TallowmereWindow::Cleanup_Reset() {
  files_.Clear();
  savedCount_ = 0;
  // Records replaced (a new scan, an import): no earlier scan resumes over them.
  scan_.RecordsReplaced();
  refusedBeforeScan_ = files_.RefusedCount();
  typeRows_.clear();
  typesToRecount_.clear();
  ListBox1()->DeleteAllRows();
  ShowCountText();
}
