// Sigsmith: learns a file format from example files.
//
// Input, one line each (a line ends at CR or LF): "-f <path>" per example,
// then "//" (or end of input). Output:
//
//   Sigsmith,progress,<percent>
//   Sigsmith,SOFIdentifier,<length>,<offset>,<examples>,<hex bytes>
//   Sigsmith,EOFIdentifier,<length>,<extra>,<examples>,<hex bytes>
//   Sigsmith,skipped,<path>            an example that cannot be read, is empty,
//                                      or is not a file or block device
//   Sigsmith,error,<text>              an input line over 64 KiB, dropped
//
// A start identifier is a byte run that every example holds at <offset>; the
// end identifier a run that every example holds <extra> bytes before its end.
// Their meaning for the scanner is that of tools/common/Identifier.h. The
// tool then ends.
#include <string>
#include <vector>

#include "base/Text.h"
#include "tools/common/LineIO.h"
#include "tools/sigsmith/Learner.h"

using toolio::WriteLine;

int main(int argc, char**) {
  if (argc > 1) {
    WriteLine("usage: Sigsmith (reads \"-f <path>\" lines up to \"//\" on standard input)", 2);
    return 2;
  }
  std::vector<std::string> paths;
  toolio::LineReader input(0, [](uint64_t bytes) { WriteLine("Sigsmith,error," + toolio::DroppedLineText(bytes)); });
  while (auto line = input.next()) {
    if (base::Trim(*line) == "//") break;
    // "-f " and the path exactly as given: a file name may begin or end with a
    // blank. A trailing "//" (the scanner's path end mark) is dropped.
    std::string_view text = *line;
    if (text.substr(0, 3) != "-f ") continue;
    std::string_view path = text.substr(3);
    if (path.size() > 2 && path.substr(path.size() - 2) == "//") path.remove_suffix(2);
    if (!path.empty()) paths.emplace_back(path);
  }

  const uint64_t bound = sig::kDefaultBoundKB * 1024;
  std::vector<learn::Example> examples;
  WriteLine("Sigsmith,progress,0");
  for (size_t i = 0; i < paths.size(); ++i) {
    if (auto example = learn::ReadExample(paths[i], bound)) {
      examples.push_back(std::move(*example));
    } else {
      WriteLine("Sigsmith,skipped," + paths[i]);
    }
    WriteLine("Sigsmith,progress," + std::to_string(90 * (i + 1) / paths.size()));
  }

  auto starts = learn::LearnStarts(examples);
  auto end = learn::LearnEnd(examples, starts, bound);
  const std::string count = std::to_string(examples.size());
  for (const auto& s : starts)
    WriteLine("Sigsmith,SOFIdentifier," + std::to_string(s.bytes.size()) + "," + std::to_string(s.offset) + "," +
              count + "," + sig::HexFromBytes(s.bytes));
  if (end)
    WriteLine("Sigsmith,EOFIdentifier," + std::to_string(end->bytes.size()) + "," + std::to_string(end->extra) + "," +
              count + "," + sig::HexFromBytes(end->bytes));
  WriteLine("Sigsmith,progress,100");
  return 0;
}
