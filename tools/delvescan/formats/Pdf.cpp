#include <cctype>
#include <string_view>

#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Ends at an "%%EOF" line that nothing of the document follows: linearized
// files and incremental updates put objects or another xref after an earlier
// one, and those are followed to the last. The end is exact when the last
// "startxref" names where this file's cross-reference table stands.
class Pdf : public Family {
 public:
  Pdf()
      : Family({"pdf",
                {{"pdf", "PDF Document", "pdf", 2}},
                {{"%PDF-", 0}},
                512 * MiB,
                true,
                "the last %%EOF line of the document and its line end: exact when its startxref names the "
                "table's place, estimated otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    std::string v = f.bytes(5, 3);
    if (v.size() != 3 || (v[0] != '1' && v[0] != '2') || v[1] != '.' || !std::isdigit(static_cast<unsigned char>(v[2])))
      return std::nullopt;
    uint64_t from = 8;
    for (;;) {
      // Another document's header before the footer: this one was cut short.
      auto next = f.findFirst({"%%EOF", "%PDF-"}, from);
      if (!next || next->second == 1) return std::nullopt;
      uint64_t end = next->first + 5;
      std::string tail = f.bytes(end, 2);
      if (base::StartsWith(tail, "\r\n"))
        end += 2;
      else if (!tail.empty() && (tail[0] == '\n' || tail[0] == '\r'))
        end += 1;
      if (!continues(f, end)) return Hit{end, 0, !pointsAtItsTable(f, next->first)};
      from = end;
    }
  }

 private:
  // Whether the "startxref" before the footer at `eof` names the place of a
  // cross-reference table or stream of this file. A file cut into pieces with
  // other files between them has its tail displaced, so the place no longer
  // matches: then the footer found says nothing certain about the end.
  static bool pointsAtItsTable(FileView& f, uint64_t eof) {
    const uint64_t back = std::min<uint64_t>(eof, 64);
    std::string before = f.bytes(eof - back, back);
    size_t at = before.rfind("startxref");
    if (at == std::string::npos) return false;
    size_t k = at + 9;
    while (k < before.size() && std::isspace(static_cast<unsigned char>(before[k]))) ++k;
    uint64_t place = 0;
    size_t digits = 0;
    for (; k < before.size() && std::isdigit(static_cast<unsigned char>(before[k])) && digits < 18; ++k, ++digits)
      place = place * 10 + uint64_t(before[k] - '0');
    if (digits == 0 || place >= eof) return false;
    std::string s = f.bytes(place, 32);
    return base::StartsWith(s, "xref") || IsObjectHeader(s);  // a table, or a cross-reference stream
  }

  // Whether the text begins "N G obj".
  static bool IsObjectHeader(std::string_view s) {
    size_t k = 0;
    auto digits = [&] {
      size_t b = k;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      return k > b;
    };
    if (!digits() || k >= s.size() || s[k] != ' ') return false;
    ++k;
    return digits() && s.substr(k, 4) == " obj";
  }

  // Does more of the same document follow: "N G obj", "xref" or another
  // trailer, after blanks?
  static bool continues(FileView& f, uint64_t pos) {
    std::string s = f.bytes(pos, 64);
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    s = s.substr(i);
    return base::StartsWith(s, "xref") || base::StartsWith(s, "trailer") || IsObjectHeader(s);
  }
};

}  // namespace

std::unique_ptr<Format> MakePdf() { return std::make_unique<Pdf>(); }

}  // namespace delvescan
