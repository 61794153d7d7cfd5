#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// How a kind of a family is reported in this scan, and whether it is wanted.
struct Label {
  std::string id;  // the kind's id in the format list
  std::string name;
  std::string ext;
  int category = 0;
  bool admitted = true;
};

// A family taking part in a scan, with one label per kind.
struct Target {
  const Format* format = nullptr;
  std::vector<Label> labels;
};

// Whether the five category flags ("00010", "11111", ...) take a kind of this
// category: category 3 takes every kind.
bool CategoryAdmitted(std::string_view flags, int category);

// The targets of a scan: every family with its kinds labelled from the list,
// admitted by the flags.
std::vector<Target> SelectTargets(const std::vector<std::unique_ptr<Format>>& formats, const FormatList& list,
                                  std::string_view flags);

// Custom families keep their own labels and are always admitted.
std::vector<Target> CustomTargets(const std::vector<std::unique_ptr<Format>>& formats);

}  // namespace delvescan
