#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// The custom formats of the custom-format file at `path`, opened with the key
// setting, as families of one kind each. A file that is missing or cannot be
// opened gives none; `error` then says why (when it is not merely missing).
std::vector<std::unique_ptr<Format>> LoadCustomFormats(const std::string& path, std::string* error = nullptr);

}  // namespace delvescan
