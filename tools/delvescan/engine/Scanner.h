#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/delvescan/engine/Targets.h"
#include "tools/delvescan/formats/Format.h"
#include "tools/delvescan/io/ByteSource.h"

namespace delvescan {

struct Found {
  uint64_t start = 0;
  uint64_t length = 0;
  const Target* target = nullptr;
  size_t kind = 0;
  bool estimated = false;
  // Bytes from the start in which no other file begins: the whole file when
  // its end is certain, else the part that is surely its own. The scan steps
  // over them.
  uint64_t claimed = 0;
  const Label& label() const { return target->labels[kind]; }
};

class ScanListener {
 public:
  virtual ~ScanListener() = default;
  virtual void found(const Found& file) = 0;
  // Bytes of the range done so far (called at least twice a second).
  virtual void progress(uint64_t done) = 0;
};

struct ScanRequest {
  uint64_t start = 0;
  uint64_t length = 0;
  uint64_t deviceEnd = UINT64_MAX;  // files are not followed past this
  uint64_t blockSize = 512;         // fast scans look at multiples of it only
  bool byteByByte = false;
  // A fast scan at least this long whose second half the page cache holds
  // scans that half on a second core (SecondHalf).
  uint64_t splitFrom = 64ull << 20;
  uint64_t splitAt = 0;  // where the second half begins; 0: halfway
  // Ends the scan where it stands once set (a second half no longer wanted).
  const std::atomic<bool>* stop = nullptr;
};

// The scan loop. It reads the range once, block by block, and looks for file
// starts either at every block boundary (fast) or at every byte through a
// multi-pattern matcher (byte by byte). A candidate costs a table lookup by
// its first byte unless that byte can begin a file; a file that is found and
// whose end is exact is stepped over.
class Scanner {
 public:
  explicit Scanner(std::vector<Target> targets);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Threads: fast scans may run on several threads at once (a fast scan's
  // second half runs on another core); each call keeps its state to itself
  // and only reads the scanner's. A byte-by-byte scan uses the matcher's one
  // scratch space: one at a time per scanner.
  void scan(ByteSource& source, const ScanRequest& request, ScanListener& listener);

  const std::vector<Target>& targets() const { return targets_; }
  // Why families were left out of the scan (their start cannot be searched for).
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  struct Pattern {
    size_t target;
    std::string bytes;
    uint32_t offset;
    bool caseless;
    // Tried at block starts only, never searched for at every byte (the white
    // space a family's files may begin with: far too common for that).
    bool blockStartsOnly = false;
  };
  // A first look at a pattern from the block in hand, inline: up to its
  // first eight bytes compared under a mask (a caseless letter without its
  // case bit), before any call.
  struct Probe {
    uint64_t bytes = 0;
    uint64_t mask = 0;
    uint32_t offset = 0;
    uint32_t span = 0;  // bytes it covers, 1 to 8
    size_t pattern = 0;
  };
  static Probe ProbeOf(const Pattern& p, size_t index);
  bool plausible(const Probe& probe, const uint8_t* here, uint64_t room) const;
  bool matches(ByteSource& source, uint64_t start, const Pattern& p) const;
  // Where a file whose signature stands at `at` begins when white space before
  // it is the file's own: not below `floor`, and at a block start inside that
  // white space where there is one, as files on a disk begin.
  static uint64_t LeadStart(ByteSource& source, uint64_t at, uint64_t floor, uint64_t blockSize);
  // One call of scan(): where it stands, what it found, and its steps.
  class Pass;

  std::vector<Target> targets_;
  std::vector<std::string> warnings_;
  std::vector<Pattern> patterns_;
  std::vector<std::vector<Probe>> byFirstByte_;  // patterns at offset 0, by their first byte
  std::vector<Probe> atOffset_;                  // patterns that stand further into the file
  uint32_t longestReach_ = 0;
  struct Matcher;
  std::unique_ptr<Matcher> matcher_;
};

}  // namespace delvescan
