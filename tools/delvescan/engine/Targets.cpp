/*
 * Pairs each format with labels that say how its kinds are reported and whether they are wanted.
 * Targets keep plain pointers to the formats, so the format vector's elements must outlive them.
 */
#include "tools/delvescan/engine/Targets.h"

namespace delvescan {

bool CategoryAdmitted(std::string_view flags, int category) {
  // A flag beyond the string's end counts as off. "01000" admits category 1 alone, "00010" admits
  // everything.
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
      // A kind absent from the list keeps its own name and category but stays unadmitted, whatever
      // the flags.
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

std::vector<Target> CustomTargets(const std::vector<std::unique_ptr<Format>>& formats) {
  std::vector<Target> targets;
  for (const auto& f : formats) {
    Target t{f.get(), {}};
    for (const auto& k : f->info().kinds) t.labels.push_back(Label{k.id, k.name, k.ext, k.category, true});
    targets.push_back(std::move(t));
  }
  return targets;
}

}  // namespace delvescan
