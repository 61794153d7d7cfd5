/*
 * Measures a file built of boxes by adding up the sizes of its top-level boxes, starting at ftyp,
 * until something that cannot belong to it turns up. The brand inside ftyp picks the kind, and at
 * least one box with media or metadata must be among those passed. The last box then decides how
 * far the length is trusted: LastBoxChecked descends through final children until it meets a small
 * body, and otherwise the hit is marked as estimated.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/ByteOrder.h"
#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

bool IsTopLevelBox(const std::string& t) {
  static const char* kBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "meta", "moof", "mfra",
                                 "pdin", "styp", "sidx", "ssix", "prft", "pnot", "junk", "emsg", "udta"};
  for (const char* b : kBoxes)
    if (t == b) return true;
  return false;
}

// MP4, MOV, HEIF and their relatives: top-level boxes from the ftyp box on,
// while they are boxes of the top level. The major brand names the kind.
class IsoMedia : public Family {
 public:
  IsoMedia()
      : Family({"isomedia",
                {{"mp4", "MPEG-4 Video", "mp4", 4},
                 {"mov", "QuickTime Movie", "mov", 4},
                 {"m4a", "MPEG-4 Audio", "m4a", 4},
                 {"3gp", "3GPP Video", "3gp", 4},
                 {"heic", "HEIF Image", "heic", 1},
                 {"avif", "AVIF Image", "avif", 1}},
                {{"ftyp", 4}},
                16 * GiB,
                true,
                "exact when its top-level boxes end with a small box, or one whose boxes do; estimated (the sum of its "
                "top-level boxes) otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[16];
    if (!f.get(0, h, 16)) return std::nullopt;
    uint32_t ftyp = base::ReadBe32(h);
    if (ftyp < 16 || ftyp > 4096 || ftyp % 4 != 0) return std::nullopt;
    for (int i = 8; i < 12; ++i)
      if (!std::isalnum(h[i]) && h[i] != ' ') return std::nullopt;
    std::string brand(reinterpret_cast<char*>(h + 8), 4);
    uint64_t pos = 0, lastBody = 0;
    std::string lastType;
    bool content = false;
    for (int i = 0; i < 100000; ++i) {
      auto size32 = f.be32(pos);
      std::string type = f.bytes(pos + 4, 4);
      if (!size32 || type.size() != 4 || !IsTopLevelBox(type)) break;
      uint64_t size = *size32, header = 8;
      // A 32-bit size of 1 means that the real size stands in the eight bytes after the type,
      // which makes the header 16 bytes long.
      if (size == 1) {
        auto big = f.be64(pos + 8);
        if (!big) break;
        size = *big;
        header = 16;
      }
      // A size below the header's would stall the walk or land inside the header; this also stops
      // at a size of 0. The boxes already passed still count.
      if (size < header || !f.holds(pos, size)) break;
      // A second ftyp begins another file, so this one ends before it.
      if (i > 0 && type == "ftyp") break;
      if (type == "moov" || type == "mdat" || type == "meta" || type == "moof") content = true;
      lastType = type;
      lastBody = pos + header;
      pos += size;
    }
    if (!content) return std::nullopt;
    bool checked = LastBoxChecked(f, lastType, lastBody, pos, 0);
    return Hit{pos, kindIndex(kindOf(brand)), !checked};
  }

 private:
  // Whether the walk saw the end: the last box is small, or it holds boxes
  // that fill it exactly and end the same way.
  static bool LastBoxChecked(FileView& f, const std::string& type, uint64_t body, uint64_t end, int depth) {
    // Tested before the depth and type, so a small last box of any type passes. A 200 KiB moov
    // whose last child has a 1 KiB body is checked through that child; a 5 MiB mdat at the end is
    // not.
    if (end - body <= kUncheckedTail) return true;
    static const char* kContainers[] = {"moov", "trak", "mdia", "minf", "stbl", "udta", "edts", "dinf",
                                        "mvex", "moof", "traf", "mfra", "meta", "iprp", "ipco"};
    if (depth >= 6 || std::find(std::begin(kContainers), std::end(kContainers), type) == std::end(kContainers))
      return false;
    uint64_t pos = body + (type == "meta" ? 4 : 0);  // meta is a full box: version and flags first
    while (pos < end) {
      auto size32 = f.be32(pos);
      std::string child = f.bytes(pos + 4, 4);
      if (!size32 || child.size() != 4) return false;
      for (char c : child)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
      uint64_t size = *size32, header = 8;
      if (size == 1) {
        auto big = f.be64(pos + 8);
        if (!big) return false;
        size = *big;
        header = 16;
      }
      // Comparing with the room left, rather than adding to pos first, keeps a huge 64-bit size
      // from wrapping round.
      if (size < header || size > end - pos) return false;
      // Only the child that ends exactly at the parent's end is descended into; earlier siblings
      // are just stepped over.
      if (pos + size == end) return LastBoxChecked(f, child, pos + header, end, depth + 1);
      pos += size;
    }
    return false;
  }

  // The names returned must match the kind ids in the constructor. A brand not listed here counts
  // as mp4.
  static std::string_view kindOf(const std::string& b) {
    if (b == "qt  ") return "mov";
    if (b == "M4A " || b == "M4B ") return "m4a";
    if (base::StartsWith(b, "3gp") || base::StartsWith(b, "3g2")) return "3gp";
    if (b == "heic" || b == "heix" || b == "mif1" || b == "msf1" || b == "heim" || b == "heis" || b == "hevc")
      return "heic";
    if (b == "avif" || b == "avis") return "avif";
    return "mp4";
  }
};

}  // namespace

std::unique_ptr<Format> MakeIsoMedia() { return std::make_unique<IsoMedia>(); }

}  // namespace delvescan
