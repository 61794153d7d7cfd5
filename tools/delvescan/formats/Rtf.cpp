#include "tools/delvescan/formats/Family.h"
#include "base/Text.h"

namespace delvescan {
namespace {

// The group that opens with "{\rtf1" closes with its matching brace; escaped
// braces and backslashes do not count. RTF is 7-bit text, so any other byte
// ends the search.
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
