#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/delvescan/formats/RuledOut.h"
#include "tools/delvescan/io/FileView.h"

namespace delvescan {

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;
constexpr uint64_t GiB = 1024 * MiB;

// One kind of file a family recognises, as the format list and the found-file
// lines name it. Category: 1 pictures, 2 documents and archives, 4 audio and
// video, 0 everything else; category 3 takes every kind.
struct Kind {
  std::string id;
  std::string name;
  std::string ext;
  int category = 0;
};

// Bytes that stand at a fixed offset from the start of every file of a family.
struct Signature {
  std::string bytes;
  uint32_t offset = 0;
  bool caseless = false;
};

struct FormatInfo {
  std::string family;
  std::vector<Kind> kinds;
  std::vector<Signature> signatures;
  uint64_t maxLength = 0;
  bool exactEnd = true;  // the family can check where its files end (some of its files may still be estimates)
  std::string endRule;   // one line for the help text
  // Its files may begin with white space before any signature (a web page
  // may): a fast scan also asks the family about a block that begins with
  // white space, and a byte-by-byte scan starts a file where the white space
  // before its signature begins.
  bool leadingSpace = false;
};

// A file found at a candidate start. Its length is exact only when the file's
// own structure was checked up to its end (a footer, a checksum, a walk of
// its parts that lands on the end); a length that only a header states is an
// estimate, because the rest of the span may hold other files (a fragmented
// file's header declares clusters that now belong to others). The scan steps
// over exact files only.
struct Hit {
  uint64_t length = 0;
  size_t kind = 0;         // index into FormatInfo::kinds
  bool estimated = false;  // the end was not checked, or not found where the format puts it
  // Bytes from the start that are surely this file's even where its end is
  // an estimate (a page's prolog up to its root element): no other file is
  // looked for inside them, so a page is not found again at its second tag.
  uint64_t owned = 0;
};

// A walk of a file's parts that lands exactly on its end checks that end when
// the last part it stepped over is no larger than this: every header it read
// stood where the part before said, so only that last body went unread.
constexpr uint64_t kUncheckedTail = 64 * KiB;

// One family of file formats: a header check that rejects what cannot be a
// file of the family, and the walk that finds the file's length.
//
// Threads: one object of each family serves every scan of the process, and a
// fast scan runs the checks on two threads at once (the device's second half
// on another core). A check therefore keeps nothing in the object: a buffer it
// reuses is `static thread_local`, never a plain `static` or a `mutable`
// member, and what it notes for later goes into the RuledOut its own scan
// passes in. The two-thread test of every family's sample
// (Formats.EveryFamilyChecksOnTwoThreadsAtOnce) holds it to that, and a
// ThreadSanitizer build (LQ_TSAN) tells any race.
class Format {
 public:
  virtual ~Format() = default;
  virtual const FormatInfo& info() const = 0;
  // Called with a view that begins where a signature matched.
  virtual std::optional<Hit> recognise(FileView& file) const = 0;
  // The same during a scan: the check may note places further on where it
  // found that none of the family's files begins, and the scan does not ask
  // about them again. Most families note nothing.
  virtual std::optional<Hit> recogniseInScan(FileView& file, RuledOut& ruledOut) const {
    (void)ruledOut;
    return recognise(file);
  }
};

}  // namespace delvescan
