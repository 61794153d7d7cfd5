#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/LineIO.h"
#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/engine/Scanner.h"
#include "tools/delvescan/formats/Format.h"
#include "tools/delvescan/protocol/ArgumentLine.h"

namespace delvescan {

// The prompt loop: argument line, source line, work, and again, until "q" or
// the end of input. Everything it prints is one flushed line.
class Session {
 public:
  Session();
  int run(toolio::LineReader& in);

 private:
  void scan(const Arguments& a);
  void listFormats(const Arguments& a);
  void extract(const Arguments& a);
  void help();
  // The families and labels that the list, the custom-format file and the
  // flags select; compiled once per combination.
  Scanner& scannerFor(const Arguments& a);
  FormatList listFor(const Arguments& a);
  const std::vector<std::unique_ptr<Format>>& customFor(const std::string& path);

  std::vector<std::unique_ptr<Format>> builtIn_;
  std::map<std::string, std::vector<std::unique_ptr<Format>>> custom_;
  std::map<std::string, std::unique_ptr<Scanner>> scanners_;
  uint64_t scanned_ = 0;    // bytes over every range of the run
  uint64_t badBlocks_ = 0;  // over every range of the run
};

// The found-file line for a file at `start` (the type must hold no comma).
std::string FoundLine(uint64_t start, uint64_t length, const Label& label, bool exactEnd, const std::string& source);

// The help text: options, categories, and per format its end rule.
std::string HelpText(const std::vector<std::unique_ptr<Format>>& formats);

}  // namespace delvescan
