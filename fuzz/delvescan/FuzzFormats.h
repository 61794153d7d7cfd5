#pragma once

// The scanner the scanner's fuzz targets run: every built-in family and two
// custom formats (one whose start begins with zero bytes and has an end, one
// with a second start far into the file and no end).
#include <memory>
#include <vector>

#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/engine/Scanner.h"
#include "tools/delvescan/formats/BuiltInFormats.h"
#include "tools/delvescan/formats/CustomFormats.h"

namespace delvescan {

struct FuzzFormats {
  std::vector<std::unique_ptr<Format>> builtIn = BuiltInFormats();
  std::vector<std::unique_ptr<Format>> custom;
  std::unique_ptr<Scanner> scanner;
  FuzzFormats() {
    ledger::CustomFormat box;
    box.name = "Box";
    box.maxKB = 64;
    box.starts = {{0, {0, 0, 0, 0x18, 'f', 't', 'y', 'p'}}};
    box.ends = {{2, {'E', 'N', 'D', 'X'}}};
    ledger::CustomFormat far;
    far.name = "Far";
    far.maxKB = 1024;
    far.starts = {{0, {'C', 'U', 'S', 'T'}}, {4000, {'M', 'A', 'R', 'K'}}};
    for (auto& def : {box, far}) custom.push_back(MakeCustomFormat(def));
    auto targets = SelectTargets(builtIn, DefaultFormatList(builtIn), "11111");
    for (auto& t : CustomTargets(custom)) targets.push_back(std::move(t));
    scanner = std::make_unique<Scanner>(std::move(targets));
  }
};

}  // namespace delvescan
