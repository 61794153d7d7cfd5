// The desktop's default application for a file, from desktop entries and
// association lists in folders of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/Text.h"
#include "platform/DesktopApplications.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The fixture points the XDG variables at folders below a temporary root, so that a lookup finds
// the entries and lists a test has written, with a link to the system's MIME types as the one
// thing from outside. SetUp notes the old environment before changing it, and TearDown puts it
// back. A test writes entries with Entry and lists with Write, then asks for an application. Which
// file wins depends on the folder it lies in, and files stay for the rest of the test, so later
// steps build on earlier ones.
class DesktopApplicationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      // An unset variable gets no key in saved_, which is how TearDown tells it from one set to an
      // empty value. The text is copied because a later setenv may invalidate getenv's pointer.
      if (const char* value = getenv(name)) saved_[name] = value;
    }
    // The shared MIME database stays where the system keeps it; the desktop
    // entries and association lists are the test's alone.
    const std::string systemData =
        saved_.count("XDG_DATA_DIRS") ? saved_["XDG_DATA_DIRS"] : "/usr/local/share:/usr/share";
    for (const std::string_view part : base::Split(systemData, ':')) {
      const std::string dir(part);
      // Having a mime folder is not enough, it must hold the cache. The loop stops at the first
      // match, as a second link of the same name could not be created.
      if (!fs::exists(dir + "/mime/mime.cache")) continue;
      fs::create_directories(root_ / "data-b");
      fs::create_directory_symlink(dir + "/mime", root_ / "data-b/mime");
      break;
    }
    // The check follows the link. TearDown runs after a skip too, and then sets the variables to
    // the values they already have.
    if (!fs::exists(root_ / "data-b/mime")) GTEST_SKIP() << "no shared MIME database (shared-mime-info) installed";
    setenv("XDG_DATA_HOME", (root_ / "data-home").c_str(), 1);
    // Order matters: data-a comes before data-b and so counts for more, which the tests use to
    // decide which entry is met first.
    setenv("XDG_DATA_DIRS", ((root_ / "data-a") + ":" + (root_ / "data-b")).c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config-home").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "config-system").c_str(), 1);
    // Two desktop names, so that a test can show that a list named after the second one is found,
    // in lower case.
    setenv("XDG_CURRENT_DESKTOP", "Harbour:Quay", 1);
  }
  void TearDown() override {
    for (const char* name : kVariables) {
      // Asking with count first keeps operator[] from adding an empty value for a variable that
      // was unset.
      if (saved_.count(name))
        setenv(name, saved_[name].c_str(), 1);
      else
        unsetenv(name);
    }
  }

  void Write(const std::string& relative, const std::string& text) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the whole text is on
    // disk before the next lookup.
    std::ofstream(path) << text;
  }
  void Entry(const std::string& folder, const std::string& file, const std::string& name, const std::string& types,
             const std::string& extra = "") {
    // The caller brings the semicolons in types and whole lines in extra. The German name is there
    // to be passed over: a lookup that took it would answer "Anders".
    Write(folder + "/applications/" + file, "[Desktop Entry]\nType=Application\nName=" + name +
                                                "\nName[de]=Anders\nExec=true\nMimeType=" + types + "\n" + extra);
  }
  std::string NameFor(const char* mimeType) {
    auto application = DesktopApplications::ForMimeType(mimeType);
    return application ? application->name.bytes() : "(none)";
  }

  // SetUp and TearDown both walk this list; a variable set in SetUp but missing here would leak
  // into later tests.
  static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                               "XDG_CURRENT_DESKTOP"};
  testsupport::TempFolder root_{"lq-desktop"};
  std::map<std::string, std::string> saved_;
};

TEST_F(DesktopApplicationsTest, TheChosenDefaultWinsOverEntriesThatOnlyListTheType) {
  Entry("data-a", "aardvark.desktop", "Aardvark", "application/x-xz;");
  Entry("data-b", "unpacker.desktop", "Unpacker", "application/x-xz;application/zstd;");
  EXPECT_EQ(NameFor("application/x-xz"), "Aardvark") << "without a default, the first entry listing the type";

  Write("data-b/applications/mimeapps.list", "[Default Applications]\napplication/x-xz=unpacker.desktop;\n");
  // The list lies in data-b, the less important folder, and still beats the entry in data-a, which
  // merely lists the type.
  EXPECT_EQ(NameFor("application/x-xz"), "Unpacker");
  // A more important list names one that is not installed: the next choice counts.
  Write("config-home/mimeapps.list", "[Default Applications]\napplication/x-xz=gone.desktop;aardvark.desktop\n");
  EXPECT_EQ(NameFor("application/x-xz"), "Aardvark");
  // The desktop's own list comes before the shared one.
  Write("config-home/quay-mimeapps.list", "[Default Applications]\napplication/x-xz=unpacker.desktop\n");
  // "quay" is the second name in XDG_CURRENT_DESKTOP, in lower case.
  EXPECT_EQ(NameFor("application/x-xz"), "Unpacker");
}

TEST_F(DesktopApplicationsTest, RemovedHiddenAndCatchAllEntriesNameNoApplication) {
  Entry("data-a", "aardvark.desktop", "Aardvark", "application/x-xz;");
  Entry("data-a", "bytes.desktop", "Byte Editor", "application/octet-stream;");
  Write("config-home/mimeapps.list", "[Removed Associations]\napplication/x-xz=aardvark.desktop;\n");
  EXPECT_EQ(NameFor("application/x-xz"), "(none)");
  // The editor is installed and lists this very type, yet an entry for arbitrary bytes is not
  // offered as an application.
  EXPECT_EQ(NameFor("application/octet-stream"), "(none)");

  // This entry lists zstd itself and lies in the most important data folder, so the answer Zeta
  // shows that it is passed over and the search goes on.
  Entry("data-home", "aardvark.desktop", "Hidden Aardvark", "application/zstd;", "Hidden=true\n");
  Entry("data-a", "zeta.desktop", "Zeta", "application/zstd;");
  EXPECT_EQ(NameFor("application/zstd"), "Zeta") << "a hidden entry hides the system's one of its ID";
}

TEST_F(DesktopApplicationsTest, EntriesInSubfoldersAndParentTypes) {
  Entry("data-a", "vendor/editor.desktop", "", "text/plain;");
  // The ID of an entry in a subfolder joins the folder and file names with a dash:
  // vendor/editor.desktop becomes vendor-editor.desktop.
  Write("config-home/mimeapps.list", "[Default Applications]\ntext/plain=vendor-editor.desktop\n");
  // A C source is plain text; the entry has no Name, so its ID names it.
  EXPECT_EQ(NameFor("text/x-csrc"), "vendor-editor");
}

TEST_F(DesktopApplicationsTest, AFileByItsContentAndByItsExtension) {
  Entry("data-a", "unpacker.desktop", "Unpacker", "application/x-xz;");
  const std::string xz = root_ / "archive-without-extension";
  // The length 8 is needed because the bytes contain NULs, at which a plain literal would end.
  std::ofstream(xz, std::ios::binary) << std::string("\xFD\x37\x7A\x58\x5A\x00\x00\x04", 8) << std::string(64, 'q');
  auto byContent = DesktopApplications::ForFile(FolderItem(xz.c_str()));
  ASSERT_TRUE(byContent.has_value());
  EXPECT_EQ(byContent->name.bytes(), "Unpacker");
  EXPECT_TRUE(byContent->entry.Exists());
  EXPECT_EQ(byContent->entry.POSIXPath().bytes(), root_ / "data-a/applications/unpacker.desktop");

  // The extension is given without its dot.
  EXPECT_EQ(DesktopApplications::ForExtension("xz")->name.bytes(), "Unpacker");
  EXPECT_FALSE(DesktopApplications::ForExtension("").has_value());
  EXPECT_FALSE(DesktopApplications::ForFile(FolderItem((root_ / "missing").c_str())).has_value());
}

}  // namespace
