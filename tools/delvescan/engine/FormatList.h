#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// The format list file: which kinds a scan may report, under which name and in
// which category. One kind per line: "id|category|name"; '#' starts a comment.
// A kind the list does not name is not reported.
struct ListedKind {
  int category = 0;
  std::string name;
};
using FormatList = std::map<std::string, ListedKind, std::less<>>;

// The list read from a file; nullopt when the file cannot be read.
std::optional<FormatList> ReadFormatList(const std::string& path);
// The list that matches the built-in descriptions (also what the shipped
// list file holds).
FormatList DefaultFormatList(const std::vector<std::unique_ptr<Format>>& formats);
std::string FormatListText(const std::vector<std::unique_ptr<Format>>& formats);

}  // namespace delvescan
