/*
 * Builds the table of reportable kinds, either from a text file or from what the formats say about
 * themselves, and writes the latter as text that ReadFormatList can parse. Lines that do not parse
 * are skipped silently, so a mistyped entry drops its kind from the list.
 */
#include "tools/delvescan/engine/FormatList.h"

#include <fstream>
#include <sstream>

#include "base/Text.h"

namespace delvescan {

std::optional<FormatList> ReadFormatList(const std::string& path) {
  std::ifstream in(path);
  // Only a failed open gives nullopt; a readable file without a valid line gives an empty list,
  // which admits no kind.
  if (!in) return std::nullopt;
  FormatList list;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = base::Trim(line);
    if (text.empty() || text[0] == '#') continue;
    auto fields = base::Split(text, '|');
    if (fields.size() < 3) continue;
    std::string_view id = base::Trim(fields[0]), cat = base::Trim(fields[1]);
    // The name is everything after the second bar.
    std::string name(base::Trim(text.substr(fields[0].size() + fields[1].size() + 2)));
    // Names travel in comma-separated lines: a comma would split the field.
    for (auto& c : name)
      if (c == ',') c = ' ';
    // The size test comes before cat[0] is read, so an empty category is never indexed; "12" and
    // "3" are both refused.
    if (id.empty() || name.empty() || cat.size() != 1 || cat[0] < '0' || cat[0] > '4' || cat[0] == '3') continue;
    // A later line with the same id replaces the earlier one.
    list[std::string(id)] = ListedKind{cat[0] - '0', name};
  }
  return list;
}

FormatList DefaultFormatList(const std::vector<std::unique_ptr<Format>>& formats) {
  FormatList list;
  for (const auto& f : formats)
    for (const auto& k : f->info().kinds) list[k.id] = ListedKind{k.category, k.name};
  return list;
}

std::string FormatListText(const std::vector<std::unique_ptr<Format>>& formats) {
  std::ostringstream out;
  out << "# Formats the scanner reports: id|category|name\n"
         "# Categories: 1 pictures, 2 documents and archives, 4 audio and video, 0 everything else;\n"
         "# category 3 takes every format. A format missing here is not reported.\n";
  // Lines follow the order of the formats and their kinds, not the id order of a FormatList.
  for (const auto& f : formats)
    for (const auto& k : f->info().kinds) out << k.id << '|' << k.category << '|' << k.name << '\n';
  return out.str();
}

}  // namespace delvescan
