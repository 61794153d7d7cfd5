// The platform's answers to the old plug-in calls, on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPainter>

#include "platform/StandardFolders.h"
#include "platform/VolumeServices.h"
#include "platform/gui/VolumeIcons.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// Runs the MBS calls on real files, folders and volumes and compares their answers with values
// known beforehand or read from the system. Each test stands alone and builds what it needs in its
// own TempFolder. Alongside the ordinary case, most pass a null FolderItem or a missing path,
// which must give an empty, zero, null or false answer.
TEST(VolumeServices, CrcOfKnownBytes) {
  std::string all;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  // The resulting string starts with a NUL, so a CRC that stopped there would come out as 0, like
  // that of the empty string.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  struct Case {
    String bytes;
    uint32_t crc;
  } cases[] = {{"", 0}, {"a", 0xE8B7BE43u}, {"123456789", 0xCBF43926u}, {String::FromBytes(all), 0x29058C73u}};
  for (const Case& c : cases) EXPECT_EQ(CRC_32OfStrMBS(c.bytes), c.crc) << c.bytes;
}

TEST(VolumeServices, OnlyTheUserDomainHasATemporaryFolder) {
  using namespace TemporaryFolderSelector;
  EXPECT_EQ(TemporaryFolderMBS(UserDomain), SpecialFolder::Temporary());
  // Every other selector gives a null item; none falls back to the user's folder.
  for (int selector : {SystemDisk, AppropriateDisk, SystemDomain, LocalDomain, NetworkDomain, ClassicDomain})
    EXPECT_TRUE(TemporaryFolderMBS(selector).IsNull()) << selector;
}

TEST(VolumeServices, FileListResolvesLinksAndPermissionsReadTheMode) {
  TempFolder temp;
  std::filesystem::create_directory(temp.path() + "list");
  WriteFile(temp.path() + "target", "x");
  WriteFile(temp.path() + "list/plain", "x");
  std::filesystem::create_symlink(temp.path() + "target", temp.path() + "list/link");
  std::filesystem::create_symlink(temp.path() + "gone", temp.path() + "list/dangling");
  std::vector<FolderItem> entries = FileListMBS(FolderItem(String(temp.path() + "list")));
  std::vector<std::string> paths;
  for (const FolderItem& entry : entries) paths.push_back(entry.POSIXPath().toStdString());
  // The order follows the names inside the folder: dangling, link, plain. The link's target takes
  // the link's place, although its own path would sort last, and a link whose target is gone stays
  // in the list under its own path.
  EXPECT_EQ(paths, (std::vector<std::string>{temp.path() + "list/dangling", temp.path() + "target",
                                             temp.path() + "list/plain"}));
  EXPECT_TRUE(FileListMBS(FolderItem()).empty());

  // The leading 4 is the set-user-ID bit. It shows that Mode keeps the bits above the nine for
  // reading, writing and executing.
  chmod((temp.path() + "target").c_str(), 04751);
  PermissionsMBSResult permissions = PermissionsMBS(FolderItem(String(temp.path() + "target")));
  EXPECT_EQ(permissions.Mode, 04751);
  EXPECT_EQ(permissions.UserID, geteuid());
  PermissionsMBSResult missing = PermissionsMBS(FolderItem(String(temp.path() + "none")));
  EXPECT_EQ(missing.Mode, 0);
  EXPECT_EQ(missing.UserID, 0u);
}

TEST(VolumeServices, OnlyProgramsAndBundlesWithAProgramLaunch) {
  TempFolder temp;
  WriteFile(temp.path() + "document.txt", "not a program");
  std::filesystem::create_directories(temp.path() + "Empty.app");
  std::filesystem::create_directories(temp.path() + "Mac.app/Contents/MacOS");
  const std::string program = temp.path() + "Mac.app/Contents/MacOS/Mac";
  WriteFile(program, "#!/bin/sh\ntouch \"$0.ran\"\n");
  // The execute permission is what sets this program apart from document.txt, which is written
  // without it and must be refused.
  chmod(program.c_str(), 0755);

  EXPECT_FALSE(LaunchMBS(FolderItem()));
  EXPECT_FALSE(LaunchMBS(FolderItem(String(temp.path() + "document.txt"))));
  EXPECT_FALSE(LaunchMBS(FolderItem(String(temp.path() + "Empty.app"))));
  EXPECT_FALSE(LaunchMBS(FolderItem(String(temp.path() + "missing.app"))));
  ASSERT_TRUE(LaunchMBS(FolderItem(String(temp.path() + "Mac.app"))));
  // LaunchMBS may return before the script has run, so its mark is awaited for up to 100 steps of
  // 50 ms, about 5 seconds.
  for (int i = 0; i < 100 && !std::filesystem::exists(program + ".ran"); ++i) usleep(50000);
  EXPECT_TRUE(std::filesystem::exists(program + ".ran"));
}

TEST(VolumeServices, IconsAndTheirMasks) {
  TempFolder temp;
  WriteFile(temp.path() + "file.txt", "x");
  FolderItem file(String(temp.path() + "file.txt"));
  QImage icon = IconImageMBS(file, 32);
  QImage mask = IconMaskMBS(file, 32);
  // Both sizes are asserted before the loop, because it reads pixels up to 31,31 and those must
  // exist in both images.
  ASSERT_EQ(icon.size(), QSize(32, 32));
  ASSERT_EQ(mask.size(), QSize(32, 32));
  int opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The mask is the inverse of the icon's alpha: alpha 255 gives grey 0, alpha 0 gives 255,
      // and a soft edge of alpha 64 gives 191.
      int alpha = qAlpha(icon.pixel(x, y));
      // Black where the icon covers, white where it leaves the background.
      EXPECT_EQ(qGray(mask.pixel(x, y)), 255 - alpha) << x << "," << y;
      if (alpha == 255) ++opaque;
    }
  // A fully transparent icon with an all-white mask would pass every comparison above, so at least
  // one opaque pixel is required.
  EXPECT_GT(opaque, 0) << "the desktop gave no icon for a plain file";

  // Icon and mask of a file and a folder side by side, for a look.
  if (const char* artifacts = std::getenv("LQ_ARTIFACTS_DIR"); artifacts && *artifacts) {
    FolderItem folder(String(temp.path()));
    QImage sheet(4 * 64, 64, QImage::Format_ARGB32);
    // A new QImage starts with undefined pixels, so it is filled before painting. The blue tint
    // also keeps the white of a mask apart from the transparent parts of an icon.
    sheet.fill(QColor(200, 220, 255));
    QPainter painter(&sheet);
    painter.drawImage(0, 0, IconImageMBS(file, 64));
    painter.drawImage(64, 0, IconMaskMBS(file, 64));
    painter.drawImage(128, 0, IconImageMBS(folder, 64));
    painter.drawImage(192, 0, IconMaskMBS(folder, 64));
    // Painting has to end before the sheet is saved. The folder is created first because save()
    // does not create missing directories.
    painter.end();
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(sheet.save(QString::fromLocal8Bit(artifacts) + "/core-files-icons-and-masks.png"));
  }
  EXPECT_TRUE(IconImageMBS(FolderItem(String(temp.path() + "missing")), 32).isNull());
  EXPECT_TRUE(IconMaskMBS(FolderItem(), 32).isNull());
}

TEST(VolumeServices, NamesAndSizesOfTheVolumeHoldingAnItem) {
  TempFolder temp;
  WriteFile(temp.path() + "f", "x");
  FolderItem file(String(temp.path() + "f"));
  EXPECT_EQ(UnixpathMBS(file).toStdString(), temp.path() + "f");
  EXPECT_EQ(UnixpathMBS(FolderItem()), "");
  EXPECT_GT(VolumeSizeMBS(file), 0);
  // Free space can at most equal the size of the volume, so both calls have to describe the same
  // volume in the same unit.
  EXPECT_GE(VolumeSizeMBS(file), VolumeFreeSizeMBS(file));
  EXPECT_EQ(VolumeSizeMBS(FolderItem()), 0);
  EXPECT_EQ(DarwinVolumeNameMBS(FolderItem()), "");
  // A volume that has no device node has no device name.
  EXPECT_EQ(DarwinVolumeNameMBS(FolderItem("/proc/self")), "");
  EXPECT_FALSE(SystemUsernameMBS().empty());
}

}  // namespace
