#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// Base of the built-in families: the description is data, the check is code.
// A family is one file here plus its line in BuiltInFormats.cpp.
class Family : public Format {
 public:
  explicit Family(FormatInfo info) : info_(std::move(info)) {}
  const FormatInfo& info() const override { return info_; }

 protected:
  // Index of the kind with this id. An id the family does not describe is a
  // fault in its code, never a reason to report some other kind.
  size_t kindIndex(std::string_view id) const {
    for (size_t i = 0; i < info_.kinds.size(); ++i)
      if (info_.kinds[i].id == id) return i;
    throw std::logic_error("the " + info_.family + " family has no kind " + std::string(id));
  }
  FormatInfo info_;
};

}  // namespace delvescan
