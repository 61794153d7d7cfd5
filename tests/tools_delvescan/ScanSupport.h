/*
 * Runs the scanner with the built-in formats over a byte source and returns its finds, in the
 * order the listener got them, as plain values that tests can compare and print.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/engine/Scanner.h"
#include "tools/delvescan/formats/BuiltInFormats.h"

namespace delvescan::testing {

using TempDir = testsupport::TempFolder;

struct Report {
  uint64_t start, length;
  std::string kind;  // kind id
  std::string name;
  // Takes part in the comparison, so an expected value that leaves it out matches only a find not
  // marked as estimated.
  bool estimated = false;
  bool operator==(const Report&) const = default;
};

struct Collector : ScanListener {
  std::vector<Report> found_;
  std::vector<uint64_t> progress_;
  void found(const Found& f) override {
    found_.push_back({f.start, f.length, f.label().id, f.label().name, f.estimated});
  }
  void progress(uint64_t done) override { progress_.push_back(done); }
};

// Every built-in family, every kind admitted.
struct AllFormats {
  std::vector<std::unique_ptr<Format>> formats = BuiltInFormats();
  // Must stay declared after formats, which its initialiser reads.
  Scanner scanner{SelectTargets(formats, DefaultFormatList(formats), "11111")};
};

inline std::vector<Report> Scan(ByteSource& src, bool byteByByte, uint64_t start = 0, uint64_t length = UINT64_MAX,
                                uint64_t blockSize = 512) {
  // Built on the first call and reused by later ones.
  static AllFormats all;
  Collector c;
  ScanRequest rq;
  rq.start = start;
  // The default length runs to the end: 10000 bytes from 4096 give 5904. A start past the end
  // would wrap to a huge length.
  rq.length = length == UINT64_MAX ? src.size() - start : length;
  rq.blockSize = blockSize;
  rq.byteByByte = byteByByte;
  all.scanner.scan(src, rq, c);
  return c.found_;
}

inline std::string ResourcesDir() {
  const char* d = std::getenv("LQ_RESOURCES_DIR");
  return d ? std::string(d) + "/" : std::string();
}

inline std::ostream& operator<<(std::ostream& o, const Report& r) {
  return o << r.kind << "@" << r.start << "+" << r.length << (r.estimated ? " (estimated)" : "");
}

}  // namespace delvescan::testing
