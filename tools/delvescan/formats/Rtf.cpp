#include "tools/delvescan/formats/Family.h"
#include "base/Text.h"

namespace delvescan {
namespace {

// The group that opens with "{\rtf1" closes with its matching brace; escaped
// braces and backslashes do not count. RTF is 7-bit text, so any other byte
// ends the search.
// The length of a stretch checked at once for bytes that matter.
constexpr size_t kRun = 64;

// Whether the kRun bytes at p are all 7-bit text other than a brace or a
// backslash; a loop without branches, which the compiler turns into vector
// compares.
bool Plain(const uint8_t* p) {
  uint8_t special = 0;
  for (size_t k = 0; k < kRun; ++k) {
    const uint8_t c = p[k];
    const bool text = (c >= 0x20 && c < 0x80) | (c == '\r') | (c == '\n') | (c == '\t');
    special |= static_cast<uint8_t>(!text | (c == '\\') | (c == '{') | (c == '}'));
  }
  return special == 0;
}

class Rtf : public Family {
 public:
  Rtf()
      : Family({"rtf",
                {{"rtf", "Rich Text Document", "rtf", 2}},
                {{"{\\rtf1", 0}},
                128 * MiB,
                true,
                "exact: the brace that closes the outermost group, and a line end after it"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t buf[65536];
    int64_t depth = 0;
    bool escaped = false;
    for (uint64_t pos = 0;;) {
      size_t n = f.read(pos, buf, sizeof buf);
      if (n == 0) return std::nullopt;
      for (size_t i = 0; i < n; ++i) {
        // Plain text changes nothing: stepped over 64 bytes at a time, each
        // stretch looked at once (dense control words cost no more).
        if (i % kRun == 0)
          while (!escaped && i + kRun <= n && Plain(buf + i)) i += kRun;
        if (i == n) break;
        uint8_t c = buf[i];
        if (c >= 0x80 || (c < 0x20 && c != '\r' && c != '\n' && c != '\t')) return std::nullopt;
        if (escaped) {
          escaped = false;
          continue;
        }
        if (c == '\\')
          escaped = true;
        else if (c == '{')
          ++depth;
        else if (c == '}' && --depth == 0) {
          uint64_t end = pos + i + 1;
          std::string tail = f.bytes(end, 2);
          if (base::StartsWith(tail, "\r\n"))
            end += 2;
          else if (!tail.empty() && (tail[0] == '\n' || tail[0] == '\r'))
            end += 1;
          return Hit{end, 0};
        }
      }
      pos += n;
    }
  }
};

}  // namespace

std::unique_ptr<Format> MakeRtf() { return std::make_unique<Rtf>(); }

}  // namespace delvescan
