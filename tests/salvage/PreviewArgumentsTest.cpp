// The scanner's argument line for a preview, blank for blank, and the size
// a preview may have.
#include "salvage/PreviewArguments.h"

#include <gtest/gtest.h>

namespace {

PreviewArguments::Values Sample() {
  // 2^53 + 1 is the first whole number a double cannot hold. Passing through one would print
  // 9007199254740992, so the expected 9007199254740993 proves the start stays an integer.
  return {.start = (1ull << 53) + 1,
          .length = 20000,
          .type = "JPEG Image",
          .extension = "jpg",
          .blockSize = "512",
          .deviceSize = "8388608",
          .flags = "11111",
          .mediaKind = "disk",
          .resourcesPath = "/opt/R/",
          .customFormatFile = "",
          .outputFile = "/run/user/0/lq/tmp/789012347891-5-1-2"};
}

TEST(PreviewArguments, TheLineCarriesTheRecordAndThePreviewFile) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(PreviewArguments::Values&);
    const char* line;
  } cases[] = {
      {"plain", [](PreviewArguments::Values&) {},
       "-o 9007199254740993 -b 512 -l 20000 -h JPEG Image// -t 8388608  -x 11111 -e disk -a /opt/R/Delvelist// "
       "-w -s -p /run/user/0/lq/tmp/789012347891-5-1-2//"},
      {"a media kind ending in a blank", [](PreviewArguments::Values& v) { v.mediaKind = "CD "; },
       "-o 9007199254740993 -b 512 -l 20000 -h JPEG Image// -t 8388608  -x 11111 -e CD  -a /opt/R/Delvelist// "
       "-w -s -p /run/user/0/lq/tmp/789012347891-5-1-2//"},
      {"custom formats and mp3",
       [](PreviewArguments::Values& v) {
         v.customFormatFile = "/home/u/.config/Lanternquay/Sigledger";
         // The upper-case MP3 brings in -u, which jpg does not, and the format file brings in -c.
         // Both go between -a and -w.
         v.extension = "MP3";
       },
       "-o 9007199254740993 -b 512 -l 20000 -h JPEG Image// -t 8388608  -x 11111 -e disk -a /opt/R/Delvelist// "
       "-c /home/u/.config/Lanternquay/Sigledger// -u  -w -s -p /run/user/0/lq/tmp/789012347891-5-1-2//"},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case keeps one case's change out of the next.
    PreviewArguments::Values values = Sample();
    c.change(values);
    EXPECT_EQ(PreviewArguments::Line(values), c.line) << c.name;
  }
}

TEST(PreviewArguments, UpToTenMegabytesThatTheTemporaryDiskHasRoomFor) {
  constexpr uint64_t kLimit = 10485760;
  // Both bounds are inclusive: exactly 10 * 1024 * 1024 bytes fit into exactly that much room.
  EXPECT_TRUE(PreviewArguments::Fits(kLimit, kLimit));
  // One byte over the limit is refused however much room there is, and below the limit one missing
  // byte of room is enough to refuse.
  EXPECT_FALSE(PreviewArguments::Fits(kLimit + 1, UINT64_MAX));
  EXPECT_FALSE(PreviewArguments::Fits(5000, 4999));
}

}  // namespace
