#include <cctype>
#include <cstring>

#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

bool IsTextByte(uint8_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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
  // tag is the one that ends an XML document.
  static std::optional<Hit> findEnd(FileView& f, const std::string& root, bool html) {
    const std::string open = "<" + Lower(root), close = "</" + Lower(root) + ">";
    uint8_t buf[65536];
    std::string carry;
    int depth = 0;
    uint64_t base = 0;  // file position of carry[0]
    for (uint64_t pos = 0;;) {
      size_t n = f.read(pos, buf, sizeof buf);
      size_t text = 0;
      while (text < n && IsTextByte(buf[text])) ++text;
      bool last = text < n || n == 0;
      std::string chunk = carry;
      chunk.resize(carry.size() + text);
      for (size_t k = 0; k < text; ++k) chunk[carry.size() + k] = LowerByte(static_cast<char>(buf[k]));
      // Look only where both tags would fit, unless the text ends here.
      size_t stop = last ? chunk.size() : (chunk.size() > close.size() ? chunk.size() - close.size() : 0);
      size_t i = 0;
      for (; i < stop; ++i) {
        if (chunk[i] != '<') continue;
        if (chunk.compare(i, close.size(), close) == 0) {
          // An HTML page has one root (opens of it in conditional comments
          // or scripts are no nesting): its first closing tag ends it.
          if (--depth <= 0 || html) {
            uint64_t end = base + i + close.size();
            std::string tail = f.bytes(end, 2);
            if (base::StartsWith(tail, "\r\n"))
              end += 2;
            else if (!tail.empty() && (tail[0] == '\n' || tail[0] == '\r'))
              end += 1;
            return Hit{end, html ? size_t{0} : kindFor(root)};
          }
        } else if (chunk.compare(i, open.size(), open) == 0 && i + open.size() < chunk.size()) {
          char after = chunk[i + open.size()];
          if (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))) ++depth;
        }
      }
      if (last) {
        uint64_t end = pos + text;
        if (end < 64) return std::nullopt;
        return Hit{end, html ? size_t{0} : kindFor(root), true};
      }
      base += i;
      carry = chunk.substr(i);
      pos += n;
    }
  }
  static size_t kindFor(const std::string& root) {
    std::string r = Lower(root);
    return r == "html" ? 0 : r == "svg" ? 2 : 1;
  }
};

}  // namespace

std::unique_ptr<Format> MakeMarkup() { return std::make_unique<Markup>(); }

}  // namespace delvescan
