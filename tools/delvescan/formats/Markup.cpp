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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether the text at pos begins with the (lower-case) word in any case.
bool WordAt(std::string_view text, size_t pos, std::string_view word) {
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (LowerByte(text[pos + k]) != word[k]) return false;
  return true;
}

// Whether a tag name ends at pos: white space or the tag's end follows it.
bool NameEndsAt(std::string_view text, size_t pos) {
  return pos < text.size() && (text[pos] == '>' || IsSpace(text[pos]));
}

// Past the white space and comments from pos on: where the next tag or text
// begins, or npos where a comment runs on past the text.
size_t SkipSpaceAndComments(std::string_view text, size_t pos) {
  for (;;) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (text.compare(pos, 4, "<!--") != 0) return pos;
    const size_t close = text.find("-->", pos + 4);
    if (close == std::string_view::npos) return std::string_view::npos;
    pos = close + 3;
  }
}

// HTML and XML pages: text that ends with the closing tag of the root element
// (and the line end after it). A page cut off before that tag ends where the
// text stops, which is an estimate. A web page may begin with a byte-order
// mark, white space and comments before its DOCTYPE or html tag (licence
// notes and generators' names stand there); those are the page's own.
class Markup : public Family {
 public:
  Markup()
      : Family(
            {"markup",
             {{"html", "HTML Document", "html", 2}, {"xml", "XML Document", "xml", 2}, {"svg", "SVG Image", "svg", 1}},
             {{"<!doctype html", 0, true},
              {"<html", 0, true},
              {"<?xml ", 0},
              {"<svg", 0},
              {"<!--", 0},
              {"\xEF\xBB\xBF", 0}},
             32 * MiB,
             false,
             "exact at the root element's closing tag; where the text stops when that tag is missing",
             true}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    // Most blocks that begin with white space hold no page: told apart
    // without a copy.
    if (const uint8_t* p = f.inPlace(0, 64)) {
      size_t k = std::memcmp(p, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
      while (k < 64 && IsSpace(static_cast<char>(p[k]))) ++k;
      if (k < 64 && p[k] != '<') return std::nullopt;
    }
    const std::string head = f.bytes(0, kHead);
    const size_t textual = TextPrefix(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    if (textual < 32) return std::nullopt;
    const std::string_view text(head.data(), textual);
    const size_t afterMark = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const size_t first = SkipSpaceAndComments(text, afterMark);
    if (first == std::string_view::npos) return std::nullopt;
    // An XML prolog and an SVG root stand first (after a byte-order mark at most).
    if (first == afterMark && text.compare(first, 6, "<?xml ") == 0) {
      auto root = rootElement(text, first);
      if (!root) return std::nullopt;
      return findEnd(f, root->first, Lower(root->first) == "html", root->second, root->second + 1 + root->first.size());
    }
    if (first == afterMark && text.compare(first, 4, "<svg") == 0) {
      // An SVG picture without an XML prolog (as many tools write them).
      if (!NameEndsAt(text, first + 4)) return std::nullopt;
      return findEnd(f, "svg", false, first, first + 4);
    }
    // A web page: its DOCTYPE, then its html tag where it has one.
    size_t root = first;
    if (WordAt(text, first, "<!doctype html")) {
      if (!NameEndsAt(text, first + 14)) return std::nullopt;
      const size_t close = text.find('>', first + 14);
      if (close == std::string_view::npos) return std::nullopt;
      root = SkipSpaceAndComments(text, close + 1);
      if (!WordAt(text, root, "<html") || !NameEndsAt(text, root + 5))
        return findEnd(f, "html", true, close + 1, close + 1);
    } else if (!WordAt(text, first, "<html") || !NameEndsAt(text, first + 5)) {
      return std::nullopt;
    }
    return findEnd(f, "html", true, root, root + 5);
  }

 private:
  static constexpr size_t kHead = 4096;
  static constexpr size_t kTrailingSpace = 64;

  // The first element name after the prolog (declarations, comments, DOCTYPE)
  // from pos on, and where its tag begins.
  static std::optional<std::pair<std::string, size_t>> rootElement(std::string_view text, size_t pos) {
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
      return std::make_pair(std::string(text.substr(pos + 1, e - pos - 1)), pos);
    }
    return std::nullopt;
  }

  // The end, looked for from the root's tag at `from` on. Nested elements of
  // the root's name are counted, so the matching close tag is the one that
  // ends an XML document. One pass: the text is checked eight bytes at a
  // time and only its '<' are looked at. The first `owned` bytes (up to the
  // root's name) are the file's own whatever its end.
  static std::optional<Hit> findEnd(FileView& f, const std::string& root, bool html, uint64_t from, uint64_t owned) {
    const std::string open = "<" + Lower(root), close = "</" + Lower(root);
    const size_t kind = html ? 0 : kindFor(root);
    constexpr size_t kRead = 65536;
    // A stretch is looked at where it lies in the cache, else in a copy; a
    // tag that may run on past its end is looked at again from the next one.
    static thread_local std::vector<uint8_t> copy(kRead);
    int depth = 0;
    for (uint64_t pos = from;;) {
      const uint8_t* p = f.inPlace(pos, kRead);
      size_t got = kRead;
      if (p == nullptr) {
        got = f.read(pos, copy.data(), kRead);
        p = copy.data();
      }
      const size_t size = TextPrefix(p, got);
      // A short read is the end of the file's room: nothing follows it.
      const bool last = size < got || got < kRead;
      // Look only where both tags and the byte after them would fit, unless
      // the text ends here.
      const size_t stop = last ? size : size - close.size() - 1;
      for (size_t i = 0; i < stop; ++i) {
        const void* lt = std::memchr(p + i, '<', stop - i);
        if (!lt) break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(lt) - p);
        if (Opens(p + i, size - i, close)) {
          const auto closed = TagEnd(f, pos + i + close.size());
          // An HTML page has one root (opens of it in conditional comments
          // or scripts are no nesting): its first closing tag ends it.
          if (closed && (--depth <= 0 || html)) {
            return Hit{LineEnd(f, *closed), kind, false, owned};
          }
        } else if (i + open.size() < size && Opens(p + i, size - i, open)) {
          char after = LowerByte(static_cast<char>(p[i + open.size()]));
          if (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))) ++depth;
        }
      }
      if (last) {
        uint64_t end = pos + size;
        if (end < 64) return std::nullopt;
        return Hit{end, kind, true, owned};
      }
      pos += stop;
    }
  }
  // Past the line end after the root's closing tag; past all the white
  // space after it where zeros follow that (the rest of the file's last
  // block) or the room ends, as blank lines a page ends with are its own.
  // Text that follows is another file's, however it begins.
  static uint64_t LineEnd(FileView& f, uint64_t at) {
    const std::string tail = f.bytes(at, kTrailingSpace);
    size_t blank = 0;
    while (blank < tail.size() && IsSpace(tail[blank])) ++blank;
    if (blank < tail.size() ? tail[blank] == '\0' : tail.size() < kTrailingSpace) return at + blank;
    if (base::StartsWith(tail, "\r\n")) return at + 2;
    if (!tail.empty() && (tail[0] == '\n' || tail[0] == '\r')) return at + 1;
    return at;
  }
  // Just past the '>' of a closing tag whose name ends at `at`: white space
  // may stand before it (generators that keep lines short break them there).
  static std::optional<uint64_t> TagEnd(FileView& f, uint64_t at) {
    const std::string after = f.bytes(at, 256);
    size_t k = 0;
    while (k < after.size() && IsSpace(after[k])) ++k;
    if (k == after.size() || after[k] != '>') return std::nullopt;
    return at + k + 1;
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
