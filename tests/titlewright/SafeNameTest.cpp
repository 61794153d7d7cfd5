/*
 * Turns untrusted titles and extensions into file names and checks what comes out. A table runs
 * FileName over separators, control characters, dots, broken UTF-8 and titles that leave nothing
 * to use. Two long titles then pass through FileName and on to Numbered, because a name must leave
 * space for a number added later.
 */
#include <gtest/gtest.h>

#include <QString>

#include "tools/titlewright/SafeName.h"

namespace {

// QString::fromUtf8 puts U+FFFD in place of a malformed sequence, so text cut inside a character
// comes back as other bytes and the comparison fails.
bool validUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text;
}

TEST(SafeName, UntrustedTitlesBecomeHarmlessNames) {
  const std::string longTitle(1000, 'q');
  std::string accented;
  for (int i = 0; i < 500; ++i) accented += "\xC3\xA9";
  struct Case {
    const char* what;
    std::string title, ext;
    // nullopt means the title left nothing to name a file by, even though an extension was given.
    std::optional<std::string> name;
  } const cases[] = {
      {"plain", "Harbour Report", "pdf", "Harbour Report.pdf"},
      {"no extension", "Harbour Report", "", "Harbour Report"},
      {"a path", "../../x", "pdf", "-..-x.pdf"},
      {"an absolute path", "/etc/passwd", "txt", "-etc-passwd.txt"},
      {"control characters and runs of blanks", "Tide\x01\x02\nSong\t \x1b[31m", "flac", "Tide Song [31m.flac"},
      {"C1 controls, a reversing mark, a line separator",
       "a\xC2\x85"
       "b\xE2\x80\xAE"
       "c\xE2\x80\xA8"
       "d",
       "mp3", "a b c d.mp3"},
      {"leading dot would hide the file", ".hidden title.", "odt", "hidden title.odt"},
      {"invalid UTF-8", "Caf\xE9", "html", "Caf\xEF\xBF\xBD.html"},
      {"only dots", "..", "pdf", std::nullopt},
      {"one dot", ".", "pdf", std::nullopt},
      {"empty", "", "pdf", std::nullopt},
      {"only controls", "\x01\x02\n", "pdf", std::nullopt},
      {"a NUL", std::string("ab\0cd", 5), "txt", "ab cd.txt"},
      {"the extension is cleaned too", "x", "p/d\nf", "x.p-d f"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeName::FileName(c.title, c.ext), c.name) << c.what;

  // Both titles are 1000 bytes long, but only the accented one, made of two-byte characters, can
  // be cut in the middle of a character.
  for (const std::string& title : {longTitle, accented}) {
    const auto name = SafeName::FileName(title, "docx");
    ASSERT_TRUE(name);
    // The 7 is the length of " (9999)": a space, two brackets and four digits.
    EXPECT_LE(name->size() + 7, SafeName::kMaxNameBytes) << "room for a number";
    EXPECT_TRUE(name->ends_with(".docx"));
    EXPECT_TRUE(validUtf8(*name)) << "cut on a character boundary";
    const std::string numbered = SafeName::Numbered(*name, 9999);
    EXPECT_LE(numbered.size(), SafeName::kMaxNameBytes);
    EXPECT_TRUE(numbered.ends_with(" (9999).docx"));
  }
  EXPECT_EQ(SafeName::Numbered("Ferry Times.html", 2), "Ferry Times (2).html");
  EXPECT_EQ(SafeName::Numbered("README", 3), "README (3)");
  EXPECT_EQ(SafeName::ExtensionOf("a.tar.gz"), "gz");
  // A dot that begins the name does not start an extension.
  EXPECT_EQ(SafeName::ExtensionOf(".profile"), "");
  EXPECT_EQ(SafeName::ExtensionOf("name."), "");
}

}  // namespace
