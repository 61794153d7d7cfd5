/*
 * Checks that the program's texts are fetched through Qt's translation lookup at each call, under
 * a key equal to the accessor's name, with the English wording as the default. A fake translator,
 * installed for the length of a scope, records the keys asked for and can answer some of them.
 * Further tests cover texts taken from settings, which must follow a changed value at once, and
 * the joining of strings, which must keep bytes as they are and tag the result as UTF-8.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/LanguageStrings.h"
#include "core/SubAppGlobals.h"
#include "platform/Settings.h"

namespace L = gKestrelmoorLanguageStrings;

namespace {

// Answers from a fixed table and records every key it is asked for.
class TableTranslator : public QTranslator {
 public:
  std::map<std::pair<std::string, std::string>, QString> table;
  // Mutable because translate() is const in QTranslator and still has to record.
  mutable std::vector<std::pair<std::string, std::string>> asked;

  QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override {
    // Recorded before the table is searched, so keys without a translation are seen too.
    asked.emplace_back(context, sourceText);
    auto hit = table.find({context, sourceText});
    // A null string tells Qt that this translator has no answer, so it goes on to the next one and
    // at last to the source text, which here is the key.
    return hit == table.end() ? QString() : hit->second;
  }
  // The base class would call itself empty, since no message file was loaded, although the table
  // can answer.
  bool isEmpty() const override { return false; }
};

// Installs a translator for the lifetime of the object.
struct Installed {
  TableTranslator translator;
  Installed() { QCoreApplication::installTranslator(&translator); }
  // This body runs before the translator member is destroyed, so Qt lets go of it while it is
  // still whole.
  ~Installed() { QCoreApplication::removeTranslator(&translator); }
};

}  // namespace

TEST(LanguageStrings, EveryTextIsLookedUpUnderItsOwnName) {
  Installed recorder;
  const auto& catalogue = L::Catalogue();
  size_t captions = 0, sentences = 0;
  std::set<std::string> names;
  for (const auto& entry : catalogue) {
    std::string name = entry.name;
    names.insert(name);
    // rfind with position 0 can match only at the start, which makes it a prefix test; the bool
    // adds 0 or 1 to the count.
    captions += name.rfind("kCaption_", 0) == 0 || name.rfind("KCaption_", 0) == 0;
    sentences += name.rfind("kText_", 0) == 0;
    // Cleared for each entry, so the size check below counts the lookups of this one text: an
    // accessor that built its text from another would show two.
    recorder.translator.asked.clear();
    String text = entry.get();
    ASSERT_EQ(recorder.translator.asked.size(), 1u) << name;
    EXPECT_EQ(recorder.translator.asked[0].first, "gKestrelmoorLanguageStrings") << name;
    EXPECT_EQ(recorder.translator.asked[0].second, name);
    // The defaults are printable ASCII; CR is the only line break.
    EXPECT_FALSE(text.empty()) << name;
    for (unsigned char c : text.bytes()) EXPECT_TRUE(c == '\r' || (c >= 32 && c < 127)) << name << " byte " << int(c);
    EXPECT_EQ(text.encoding(), TextEncoding::UTF8) << name;
  }
  // The set drops repeats, so equal sizes mean that no name occurs twice in the catalogue.
  EXPECT_EQ(names.size(), catalogue.size());
  EXPECT_EQ(captions, 96u);
  EXPECT_EQ(sentences, 48u);
  EXPECT_TRUE(names.count("KCaption_PerMinute"));  // the one name with a capital K keeps it in its key
}

TEST(LanguageStrings, EnglishTextsByteForByte) {
  struct Case {
    String (*get)();
    const char* text;
  };
  // Double blanks, bare \r breaks and the #kApplication_Name placeholder belong to the expected
  // texts: the accessor hands the placeholder on unfilled.
  const Case cases[] = {
      {L::kText_NoDevicesAvailable,
       "There are no suitable devices detected. Please check  your device is connected. Apple iPods must have "
       "\"disk use\" enabled in order for this program to use them."},
      {L::kText_SalvageInstructions,
       "The salvage function is a multi-stage process. \r\rUse the scan button to search for files that can be "
       "recovered. The scan will create a list of files categorized by file type. \rOnce the scan is complete you "
       "can select a file or a group of files to salvage."},
      {L::kText_AddFilesToCreateTypeEntry,
       "To add a new file format drag 10 or more examples of the file type you want to add to this window or use "
       "the \"open\" menu (command - o)."},
      {L::kCaption_Areyousureyouwishtoquit, "Are you sure you wish to quit the program ?"},
      {L::kCaption_About, "About #kApplication_Name"},
      {L::KCaption_PerMinute, "ZZ per minute"},
      {L::kText_FilesFound, "Number of files found: 0"},
      {L::kText_CannotAddExtentionsMismatch,
       "Some files cannot be added because their file extension does not match the rest of the files in the list"},
      {L::kCaption_SMART, "S.M.A.R.T."},
      {L::kCaption_File, "File"},
      {L::kCaption_FileResult, "File"},
      {L::kCaption_SupportFileFormats, "Supported File Formats..."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get().bytes(), c.text);
  EXPECT_EQ(SubAppGlobals::kApplication_Name().bytes(), "Lanternquay");
  EXPECT_EQ(SubAppGlobals::kApplication_URLforVersion().bytes(), "LanternquayVersion.txt");
}

TEST(LanguageStrings, ATranslationReplacesOnlyItsOwnKey) {
  Installed french;
  french.translator.table[{"gKestrelmoorLanguageStrings", "kCaption_File"}] = QString::fromUtf8("Fichier");
  french.translator.table[{"gKestrelmoorLanguageStrings", "KCaption_PerMinute"}] = QString::fromUtf8("ZZ par minute");
  french.translator.table[{"gKestrelmoorLanguageStrings", "kCaption_Cancel"}] = QString::fromUtf8("Annul\u00e9");
  // The application's name is looked up under a different context, SubAppGlobals, so the context
  // must match as well as the key.
  french.translator.table[{"SubAppGlobals", "kApplication_Name"}] = QString::fromUtf8("Lanterne");

  EXPECT_EQ(L::kCaption_File().bytes(), "Fichier");
  // Its English text is also "File", but it has its own key, so the translation of kCaption_File
  // must not reach it.
  EXPECT_EQ(L::kCaption_FileResult().bytes(), "File");
  EXPECT_EQ(L::KCaption_PerMinute().bytes(), "ZZ par minute");
  EXPECT_EQ(L::kCaption_Cancel().bytes(), "Annul\xC3\xA9");
  EXPECT_EQ(L::kCaption_Cancel().encoding(), TextEncoding::UTF8);
  EXPECT_EQ(SubAppGlobals::kApplication_Name().bytes(), "Lanterne");
}

TEST(LanguageStrings, NothingIsCached) {
  EXPECT_EQ(L::kCaption_Quit().bytes(), "Quit");
  {
    Installed german;
    german.translator.table[{"gKestrelmoorLanguageStrings", "kCaption_Quit"}] = "Beenden";
    EXPECT_EQ(L::kCaption_Quit().bytes(), "Beenden");
  }
  // The inner scope has ended and removed the translator, so the default must be back.
  EXPECT_EQ(L::kCaption_Quit().bytes(), "Quit");

  Settings::Override("MakerName", "First Maker");
  EXPECT_EQ(L::kCaption_Kestrelmoor().bytes(), "First Maker");
  Settings::Override("MakerName", "Second Maker");
  EXPECT_EQ(L::kCaption_Kestrelmoor().bytes(), "Second Maker");
  Settings::Override("UpgradePage", "https://example.invalid/up");
  EXPECT_EQ(SubAppGlobals::kApplication_URLforUpgrade().bytes(), "https://example.invalid/up");
  // Overrides are set through static calls and do not end with a scope as Installed does, so they
  // are cleared by hand.
  Settings::ClearOverrides();
}

TEST(LanguageStrings, ConcatenateKeepsBytesAndTagsUtf8) {
  EXPECT_TRUE(L::concatenate("", "").empty());
  EXPECT_EQ(L::concatenate("a", "b", "c").bytes(), "abc");
  EXPECT_EQ(L::concatenate("a", "b", "c", "d", "e").bytes(), "abcde");
  // The explicit length keeps the zero byte, at which a plain C string would end. These bytes are
  // not valid UTF-8, so any conversion on the way would change them.
  String raw = String::FromBytes(std::string("\xFF\x00\xC3", 3));
  ASSERT_EQ(raw.encoding(), TextEncoding::None);
  String joined = L::concatenate(raw, String::FromBytes("x"), raw, String::FromBytes(""));
  // Three raw bytes, the x, three raw bytes and nothing from the empty last part make 7.
  EXPECT_EQ(joined.bytes(), std::string("\xFF\x00\xC3x\xFF\x00\xC3", 7));
  EXPECT_EQ(joined.encoding(), TextEncoding::UTF8);
  // The tag does not depend on content: two untagged empty strings still join to one marked UTF-8.
  EXPECT_EQ(L::concatenate(String::FromBytes(""), String::FromBytes("")).encoding(), TextEncoding::UTF8);
}
