/*
 * Builds the format families and decides which of their kinds a scan may report. A format list,
 * read from text or derived from the families' own descriptions, maps kind ids to names and
 * categories. SelectTargets joins that list with the families and the category flags into labelled
 * targets.
 */
#include "tools/delvescan/formats/Registry.h"

#include <fstream>
#include <sstream>

#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {

std::vector<std::unique_ptr<Format>> BuiltInFormats() {
  std::vector<std::unique_ptr<Format>> all;
  for (auto make : {MakeJpeg,   MakePng,  MakeGif,      MakeBmp,      MakeTiff,   MakePsd, MakeRiff, MakeIsoMedia,
                    MakeMp3,    MakeFlac, MakeOgg,      MakeMatroska, MakePdf,    MakeZip, MakeOle2, MakeRtf,
                    MakeMarkup, MakeGzip, MakeSevenZip, MakeRar,      MakeSqlite, MakeElf})
    all.push_back(make());
  return all;
}

// Malformed lines are skipped without notice, and a repeated id keeps its last line. A readable
// file without usable lines gives an empty list, which admits nothing, rather than nullopt.
std::optional<FormatList> ReadFormatList(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  FormatList list;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = base::Trim(line);
    if (text.empty() || text[0] == '#') continue;
    auto fields = base::Split(text, '|');
    if (fields.size() < 3) continue;
    // The name is cut from the whole text, so it may hold bars itself: "wav|4|A|B" starts it at 3
    // + 1 + 2 = 6, giving "A|B".
    std::string_view id = base::Trim(fields[0]), cat = base::Trim(fields[1]);
    // The name is everything after the second bar.
    std::string name(base::Trim(text.substr(fields[0].size() + fields[1].size() + 2)));
    // Names travel in comma-separated lines: a comma would split the field.
    for (auto& c : name)
      if (c == ',') c = ' ';
    if (id.empty() || name.empty() || cat.size() != 1 || cat[0] < '0' || cat[0] > '4' || cat[0] == '3') continue;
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
  for (const auto& f : formats)
    for (const auto& k : f->info().kinds) out << k.id << '|' << k.category << '|' << k.name << '\n';
  return out.str();
}

bool CategoryAdmitted(std::string_view flags, int category) {
  // A position past the end of the flags counts as off, so a short string is no error.
  auto on = [&](int c) { return flags.size() > static_cast<size_t>(c) && flags[c] == '1'; };
  return on(3) || on(category);
}

std::vector<Target> SelectTargets(const std::vector<std::unique_ptr<Format>>& formats, const FormatList& list,
                                  std::string_view flags) {
  std::vector<Target> targets;
  for (const auto& f : formats) {
    // The target borrows the family, so `formats` must outlive the result.
    Target t{f.get(), {}};
    for (const auto& k : f->info().kinds) {
      auto it = list.find(k.id);
      // A kind missing from the list keeps its built-in label, unadmitted, so labels stay in step
      // with the family's kinds.
      Label l{k.id, k.name, k.ext, k.category, false};
      if (it != list.end()) {
        l.name = it->second.name;
        l.category = it->second.category;
        l.admitted = CategoryAdmitted(flags, l.category);
      }
      t.labels.push_back(l);
    }
    targets.push_back(std::move(t));
  }
  return targets;
}

}  // namespace delvescan
