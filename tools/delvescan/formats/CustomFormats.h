#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/common/CustomFormat.h"
#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// The custom formats of the custom-format file at `path`, opened with the key
// setting, as families of one kind each. A file that is missing, is no file,
// cannot be read, opened or parsed gives none; `error` then says why (when it
// is not merely missing). Never throws for what the file holds.
// One custom format as a family of one kind; nullptr when it cannot be
// searched for (no start identifier inside the file).
std::unique_ptr<Format> MakeCustomFormat(ledger::CustomFormat def);

std::vector<std::unique_ptr<Format>> LoadCustomFormats(const std::string& path, std::string* error = nullptr);

}  // namespace delvescan
