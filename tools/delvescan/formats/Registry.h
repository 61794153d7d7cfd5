#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/delvescan/engine/Scanner.h"
#include "tools/delvescan/formats/Format.h"

namespace delvescan {

// Every built-in family, in the order the format list shows them.
std::vector<std::unique_ptr<Format>> BuiltInFormats();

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

// Whether the five category flags ("00010", "11111", ...) take a kind of this
// category: category 3 takes every kind.
bool CategoryAdmitted(std::string_view flags, int category);

// The targets of a scan: every family with its kinds labelled from the list,
// admitted by the flags. `custom` families keep their own labels.
std::vector<Target> SelectTargets(const std::vector<std::unique_ptr<Format>>& formats, const FormatList& list,
                                  std::string_view flags);

}  // namespace delvescan
