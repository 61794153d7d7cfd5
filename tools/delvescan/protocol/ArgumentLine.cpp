/*
 * Turns one line of options into fields of the caller's Arguments, walking it once from left to
 * right with a single position that the small readers share and move on. No value returned means
 * success; otherwise the text says what was wrong. Fields set before an error stay set, and a
 * repeated option overwrites its earlier value.
 */
#include "tools/delvescan/protocol/ArgumentLine.h"
#include "base/Text.h"

namespace delvescan {

std::optional<std::string> ParseArguments(std::string_view line, Arguments& a) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  auto token = [&] {
    blanks();
    size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    return line.substr(b, i - b);
  };
  auto path = [&]() -> std::optional<std::string> {
    blanks();
    // The value runs to the first double slash, so it may hold blanks: "-p a b//-v" gives "a b",
    // and the next option may follow at once. Blanks before the slashes are kept, and "-d //"
    // gives an empty value.
    size_t end = line.find("//", i);
    if (end == std::string_view::npos) return std::nullopt;
    std::string v(line.substr(i, end - i));
    i = end + 2;
    return v;
  };
  for (;;) {
    blanks();
    if (i >= line.size()) return std::nullopt;
    if (line[i] != '-' || i + 1 >= line.size()) return "unexpected text: " + std::string(line.substr(i));
    char opt = line[i + 1];
    i += 2;
    // An option is one letter followed by a blank or the line's end, so "-vz" and "-o5" are both
    // refused.
    if (i < line.size() && line[i] != ' ' && line[i] != '\t')
      return "unknown option: " + std::string(line.substr(i - 2));
    switch (opt) {
      case 'o':
      case 'l':
      case 't':
      case 'b': {
        auto text = token();
        auto v = base::ParseU64(text);
        if (!v) return std::string("-") + opt + " needs a number, got \"" + std::string(text) + "\"";
        (opt == 'o' ? a.offset : opt == 'l' ? a.length : opt == 't' ? a.deviceSize : a.blockSize) = *v;
        break;
      }
      case 'x': {
        auto text = token();
        if (text.size() < 5 || text.size() > 6 || text.find_first_not_of("01") != std::string_view::npos)
          return "-x needs five or six flags of 0 and 1";
        a.flags = std::string(text);
        break;
      }
      case 'e':
        a.media = std::string(token());
        break;
      case 'a':
      case 'c':
      case 'h':
      case 'p':
      case 'd': {
        auto v = path();
        if (!v) return std::string("-") + opt + " needs a value ended by //";
        (opt == 'a'   ? a.formatList
         : opt == 'c' ? a.customFormats
         : opt == 'h' ? a.extractType
         : opt == 'p' ? a.outputPath
                      : a.source) = *v;
        break;
      }
      case 'v':
        a.scan = true;
        break;
      case 'z':
        a.listFormats = true;
        break;
      case '?':
        a.help = true;
        break;
      case 'u':
      case 'w':
      case 's':
        break;  // preview hints: nothing changes here
      default:
        return std::string("unknown option: -") + opt;
    }
  }
}

}  // namespace delvescan
