#include "tools/delvescan/formats/Registry.h"

#include <fstream>
#include <sstream>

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

namespace {

std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::optional<FormatList> ReadFormatList(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  FormatList list;
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    auto a = line.find('|');
    auto b = a == std::string::npos ? a : line.find('|', a + 1);
    if (b == std::string::npos) continue;
    std::string id = Trimmed(line.substr(0, a));
    std::string cat = Trimmed(line.substr(a + 1, b - a - 1));
    std::string name = Trimmed(line.substr(b + 1));
    // Names travel in comma-separated lines: a comma would split the field.
    for (auto& c : name)
      if (c == ',') c = ' ';
    if (id.empty() || name.empty() || cat.size() != 1 || cat[0] < '0' || cat[0] > '4' || cat[0] == '3') continue;
    list[id] = ListedKind{cat[0] - '0', name};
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
  auto on = [&](int c) { return flags.size() > static_cast<size_t>(c) && flags[c] == '1'; };
  return on(3) || on(category);
}

std::vector<Target> SelectTargets(const std::vector<std::unique_ptr<Format>>& formats, const FormatList& list,
                                  std::string_view flags) {
  std::vector<Target> targets;
  for (const auto& f : formats) {
    Target t{f.get(), {}};
    for (const auto& k : f->info().kinds) {
      auto it = list.find(k.id);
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
