#include <cctype>
#include <cstring>
#include <vector>

#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

bool IsTextByte(uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// How many bytes at p are text before the first that is not. Checked 64 at
// a time in a loop without branches, which the compiler turns into vector
// compares: a page's whole text passes through here.
size_t TextPrefix(const uint8_t* p, size_t n) {
  constexpr size_t kRun = 64;
  size_t i = 0;
  for (; i + kRun <= n; i += kRun) {
    uint8_t bad = 0;
    for (size_t k = 0; k < kRun; ++k) {
      const uint8_t c = p[i + k];
      bad |= static_cast<uint8_t>((c < 0x20) & (c != '\t') & (c != '\n') & (c != '\r') & (c != '\f'));
    }
    if (bad) break;
  }
  for (; i < n; ++i)
    if (!IsTextByte(p[i])) return i;
  return n;
}

// ASCII letters only, inline: a page's whole text passes through here.
char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string Lower(std::string s) {
  for (auto& c : s) c = LowerByte(c);
  return s;
}

// HTML and XML pages: text that ends with the closing tag of the root element
// (and the line end after it). A page cut off before that tag ends where the
// text stops, which is an estimate.
class Markup : public Family {
 public:
  Markup()
      : Family(
            {"markup",
             {{"html", "HTML Document", "html", 2}, {"xml", "XML Document", "xml", 2}, {"svg", "SVG Image", "svg", 1}},
             {{"<!doctype html", 0, true}, {"<html", 0, true}, {"<?xml ", 0}, {"<svg", 0}},
             32 * MiB,
             false,
             "exact at the root element's closing tag; where the text stops when that tag is missing"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    std::string head = f.bytes(0, 4096);
    size_t textual = 0;
    while (textual < head.size() && IsTextByte(static_cast<uint8_t>(head[textual]))) ++textual;
    if (textual < 32) return std::nullopt;
    std::string lower = Lower(head.substr(0, textual));
    std::string root;
    size_t kind;
    if (base::StartsWith(lower, "<?xml ")) {
      auto r = rootElement(head.substr(0, textual));
      if (!r) return std::nullopt;
      root = *r;
      kind = Lower(root) == "html" ? 0 : Lower(root) == "svg" ? 2 : 1;
    } else if (base::StartsWith(lower, "<svg")) {
      // An SVG picture without an XML prolog (as many tools write them).
      if (!(lower[4] == '>' || std::isspace(static_cast<unsigned char>(lower[4])))) return std::nullopt;
      root = "svg";
      kind = 2;
    } else {
      if (base::StartsWith(lower, "<html") && !(lower[5] == '>' || std::isspace(static_cast<unsigned char>(lower[5]))))
        return std::nullopt;
      if (base::StartsWith(lower, "<!doctype html") && !(lower[14] == '>' || lower[14] == ' ')) return std::nullopt;
      root = "html";
      kind = 0;
    }
    return findEnd(f, root, kind == 0);
  }

 private:
  // The first element name after the prolog (declarations, comments, DOCTYPE).
  static std::optional<std::string> rootElement(const std::string& text) {
    size_t pos = 0;
    for (int guard = 0; guard < 64; ++guard) {
      pos = text.find('<', pos);
      if (pos == std::string::npos || pos + 1 >= text.size()) return std::nullopt;
      char c = text[pos + 1];
      if (c == '?' || c == '!') {
        size_t close = text.compare(pos, 4, "<!--") == 0 ? text.find("-->", pos) : text.find('>', pos);
        if (close == std::string::npos) return std::nullopt;
        pos = close + 1;
        continue;
      }
      size_t e = pos + 1;
      while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == ':' ||
                                 text[e] == '_' || text[e] == '-' || text[e] == '.'))
        ++e;
      if (e == pos + 1) return std::nullopt;
      return text.substr(pos + 1, e - pos - 1);
    }
    return std::nullopt;
  }

  // Nested elements of the root's name are counted, so the matching close
  // tag is the one that ends an XML document. One pass: the text is checked
  // eight bytes at a time and only its '<' are looked at.
  static std::optional<Hit> findEnd(FileView& f, const std::string& root, bool html) {
    const std::string open = "<" + Lower(root), close = "</" + Lower(root) + ">";
    constexpr size_t kRead = 65536;
    // A stretch is looked at where it lies in the cache, else in a copy; a
    // tag that may run on past its end is looked at again from the next one.
    static thread_local std::vector<uint8_t> copy(kRead);
    int depth = 0;
    for (uint64_t pos = 0;;) {
      const uint8_t* p = f.inPlace(pos, kRead);
      size_t got = kRead;
      if (p == nullptr) {
        got = f.read(pos, copy.data(), kRead);
        p = copy.data();
      }
      const size_t size = TextPrefix(p, got);
      // A short read is the end of the file's room: nothing follows it.
      const bool last = size < got || got < kRead;
      // Look only where both tags would fit, unless the text ends here.
      const size_t stop = last ? size : size - close.size();
      for (size_t i = 0; i < stop; ++i) {
        const void* lt = std::memchr(p + i, '<', stop - i);
        if (!lt) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(lt) - p);
        if (Opens(p + i, size - i, close)) {
          // An HTML page has one root (opens of it in conditional comments
          // or scripts are no nesting): its first closing tag ends it.
          if (--depth <= 0 || html) {
            uint64_t end = pos + i + close.size();
            std::string tail = f.bytes(end, 2);
            if (base::StartsWith(tail, "\r\n"))
              end += 2;
            else if (!tail.empty() && (tail[0] == '\n' || tail[0] == '\r'))
              end += 1;
            return Hit{end, html ? size_t{0} : kindFor(root)};
          }
        } else if (i + open.size() < size && Opens(p + i, size - i, open)) {
          char after = LowerByte(static_cast<char>(p[i + open.size()]));
          if (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))) ++depth;
        }
      }
      if (last) {
        uint64_t end = pos + size;
        if (end < 64) return std::nullopt;
        return Hit{end, html ? size_t{0} : kindFor(root), true};
      }
      pos += stop;
    }
  }
  // Whether the bytes at p begin with the (lower-case) tag, in any case.
  static bool Opens(const uint8_t* p, size_t avail, const std::string& tag) {
    if (avail < tag.size()) return false;
    for (size_t k = 0; k < tag.size(); ++k)
      if (LowerByte(static_cast<char>(p[k])) != tag[k]) return false;
    return true;
  }
  static size_t kindFor(const std::string& root) {
    std::string r = Lower(root);
    return r == "html" ? 0 : r == "svg" ? 2 : 1;
  }
};

}  // namespace

std::unique_ptr<Format> MakeMarkup() { return std::make_unique<Markup>(); }

}  // namespace delvescan
