#pragma once

#include <memory>
#include <vector>

#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// Every built-in family, in the order the format list shows them.
std::vector<std::unique_ptr<Format>> BuiltInFormats();

}  // namespace delvescan
