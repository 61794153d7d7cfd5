#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "base/Text.h"
#include "tools/delvescan/formats/DeflateStream.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

constexpr uint32_t kLocal = 0x04034B50, kCentral = 0x02014B50, kEnd = 0x06054B50, kZip64End = 0x06064B50,
                   kZip64Locator = 0x07064B50, kDescriptor = 0x08074B50, kSignature = 0x05054B50;

// From the first local header to the end-of-central-directory record whose
// directory ends right where the record begins. The archive is walked part
// by part, each where the one before puts it: the local entries (a header's
// sizes and name lengths; an entry whose sizes follow its data ends where its
// deflate stream does), then the directory's entries, to the end record. No
// search reads ahead: where a part does not stand where the one before puts
// it (a deleted archive partly overwritten, a start that is an entry of an
// archive that began earlier), the walk ends there, having read no more than
// the headers before claimed. The local headers it stepped onto begin no
// archive either, and the scan asks no more about them.
// The first entry and the directory's names tell office and open-document
// files from plain archives.
class Zip : public Family {
 public:
  Zip()
      : Family({"zip",
                {{"zip", "ZIP Archive", "zip", 2},
                 {"docx", "Word Document", "docx", 2},
                 {"xlsx", "Excel Workbook", "xlsx", 2},
                 {"pptx", "PowerPoint Presentation", "pptx", 2},
                 {"odt", "OpenDocument Text", "odt", 2},
                 {"ods", "OpenDocument Spreadsheet", "ods", 2},
                 {"odp", "OpenDocument Presentation", "odp", 2},
                 {"epub", "EPUB Book", "epub", 2},
                 {"jar", "Java Archive", "jar", 0},
                 {"apk", "Android Package", "apk", 0}},
                {{"PK\x03\x04", 0}},
                4 * GiB,
                true,
                "exact: the end of the central directory record and its comment (ZIP64 too)"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    RuledOut unused;
    return recogniseInScan(f, unused);
  }

  std::optional<Hit> recogniseInScan(FileView& f, RuledOut& ruledOut) const override {
    uint8_t h[30];
    if (!f.get(0, h, 30)) return std::nullopt;
    uint16_t version = base::ReadLe16(h + 4), method = base::ReadLe16(h + 8);
    uint16_t nameLen = base::ReadLe16(h + 26);
    if (version > 100 || nameLen == 0 || nameLen > 1024) return std::nullopt;
    if (method > 20 && method != 93 && method != 95 && method != 98 && method != 99) return std::nullopt;
    std::string name = f.bytes(30, nameLen);
    if (name.size() != nameLen) return std::nullopt;
    for (unsigned char c : name)
      if (c < 0x20) return std::nullopt;

    // The local entries, one after the other, to the central directory.
    std::vector<uint64_t> stepped;  // local headers after the first
    std::optional<uint64_t> directory;
    for (uint64_t pos = 0;;) {
      const auto next = entryEnd(f, pos);
      if (!next) break;
      pos = *next;
      const auto sig = f.le32(pos);
      if (sig == kLocal) {
        stepped.push_back(pos);
        continue;
      }
      if (sig == kCentral) {
        directory = pos;
      } else if (const auto after = signingBlockEnd(f, pos); after && f.le32(*after) == kCentral) {
        directory = *after;
      }
      break;
    }
    std::optional<uint64_t> eocd;
    if (directory) eocd = endRecord(f, *directory);
    uint8_t e[22];
    if (eocd && f.get(*eocd, e, 22)) {
      uint64_t cdSize = base::ReadLe32(e + 12);
      uint64_t cdOffset = base::ReadLe32(e + 16);
      uint16_t comment = base::ReadLe16(e + 20);
      bool closes = cdOffset + cdSize == *eocd && (e[4] | e[5] | e[6] | e[7]) == 0;
      if (!closes) closes = zip64Directory(f, *eocd, cdOffset, cdSize);
      if (closes && cdOffset == *directory) {
        const uint64_t end = *eocd + 22 + comment;
        if (end > f.limit()) return std::nullopt;
        return Hit{end, kindIndex(kindOf(f, name, h, cdOffset, cdSize))};
      }
      // An archive that began before this start: its own first header is
      // the one place on the way that may begin it.
      if (closes && cdOffset <= *directory) std::erase(stepped, *directory - cdOffset);
    }
    for (uint64_t at : stepped) ruledOut.add(f.start() + at);
    return std::nullopt;
  }

 private:
  // Just past the local entry whose header is at `pos`: its data and, where
  // its sizes follow the data, the data descriptor. Nothing where it is no
  // entry, runs past the view, or its data does not end where it says.
  static std::optional<uint64_t> entryEnd(FileView& f, uint64_t pos) {
    uint8_t h[30];
    if (!f.get(pos, h, 30) || base::ReadLe32(h) != kLocal) return std::nullopt;
    const uint16_t flags = base::ReadLe16(h + 6), method = base::ReadLe16(h + 8);
    const uint16_t name = base::ReadLe16(h + 26), extra = base::ReadLe16(h + 28);
    const uint64_t data = pos + 30 + name + extra;
    uint64_t packed = base::ReadLe32(h + 18);
    const uint32_t size = base::ReadLe32(h + 22);
    const bool zip64 = (packed == 0xFFFFFFFF || size == 0xFFFFFFFF || (flags & 8)) &&
                       zip64Sizes(f, pos + 30 + name, extra, size, packed);
    if (!(flags & 8)) return f.holds(data, packed) ? std::optional<uint64_t>(data + packed) : std::nullopt;
    if (packed != 0) return descriptorEnd(f, data + packed, packed, zip64);
    // The sizes follow the data, in a descriptor that most writers begin
    // with its signature: the first one a little way on that gives the size
    // the data took ends it. Else a deflate stream ends where its codes do,
    // and other data (stored, encrypted) where the first descriptor does.
    if (const auto at = findDescriptor(f, data, data + kNearDescriptor))
      if (const auto end = descriptorEnd(f, *at, *at - data, zip64)) return end;
    if (method == 8 && !(flags & 1)) {
      const auto stream = DeflateStreamEnd(f, data);
      if (!stream) return std::nullopt;
      return descriptorEnd(f, data + stream->consumed, stream->consumed, zip64);
    }
    for (auto at = findDescriptor(f, data, f.limit()); at; at = findDescriptor(f, *at + 1, f.limit()))
      if (const auto end = descriptorEnd(f, *at, *at - data, zip64)) return end;
    return std::nullopt;
  }

  // How far ahead a descriptor is looked for before an entry's stream is
  // walked: most entries are smaller.
  static constexpr uint64_t kNearDescriptor = 64 * KiB;

  // The first place in [from, to) where a data descriptor's signature
  // begins, looked for where the bytes lie in the cache.
  static std::optional<uint64_t> findDescriptor(FileView& f, uint64_t from, uint64_t to) {
    constexpr std::string_view sig("PK\x07\x08");
    to = std::min(to, f.limit());
    for (uint64_t pos = from; pos < to;) {
      const uint64_t toBlockEnd = ByteSource::kBlockBytes - (f.start() + pos) % ByteSource::kBlockBytes;
      const size_t n = static_cast<size_t>(std::min(toBlockEnd, to - pos));
      std::string copy;
      const uint8_t* p = f.inPlace(pos, n);
      if (p == nullptr) {
        copy = f.bytes(pos, n);
        p = reinterpret_cast<const uint8_t*>(copy.data());
      }
      // Its first byte is rare in compressed data: looked for alone, the
      // rest compared only where it stands.
      for (const uint8_t* q = p; (q = static_cast<const uint8_t*>(std::memchr(q, sig[0], n - (q - p)))) != nullptr; ++q)
        if (n - (q - p) >= sig.size() && std::memcmp(q, sig.data(), sig.size()) == 0)
          return pos + static_cast<uint64_t>(q - p);
      const uint64_t next = pos + n;
      if (next >= to) break;
      // A signature that begins in this block's last bytes and runs on into the next.
      const uint64_t back = std::min<uint64_t>(n, sig.size() - 1);
      const std::string seam = f.bytes(next - back, back + sig.size() - 1);
      if (const size_t k = seam.find(sig); k != std::string::npos) return next - back + k;
      pos = next;
    }
    return std::nullopt;
  }

  // A ZIP64 entry gives its sizes in an extra field where the header's own
  // read 0xFFFFFFFF: the original size first, then the compressed one.
  // Whether the entry has that field (its descriptor then has 8-byte sizes).
  static bool zip64Sizes(FileView& f, uint64_t extraAt, uint16_t extraLen, uint32_t size, uint64_t& packed) {
    const std::string x = f.bytes(extraAt, extraLen);
    for (size_t k = 0; k + 4 <= x.size();) {
      const uint16_t id = base::ReadLe16(x.data() + k), len = base::ReadLe16(x.data() + k + 2);
      if (id == 1) {
        size_t at = k + 4 + (size == 0xFFFFFFFF ? 8 : 0);
        if (packed == 0xFFFFFFFF && at + 8 <= k + 4 + len && at + 8 <= x.size()) packed = base::ReadLe64(x.data() + at);
        return true;
      }
      k += 4 + size_t{len};
    }
    return false;
  }

  // Just past the data descriptor at `at` (its signature is optional) when
  // the compressed size it gives is the one the data took.
  static std::optional<uint64_t> descriptorEnd(FileView& f, uint64_t at, uint64_t packed, bool zip64) {
    uint8_t d[24];
    const size_t got = f.read(at, d, sizeof d);
    const size_t sig = got >= 4 && base::ReadLe32(d) == kDescriptor ? 4 : 0;
    const size_t length = sig + (zip64 ? 20 : 12);
    if (got < length) return std::nullopt;
    const uint64_t said = zip64 ? base::ReadLe64(d + sig + 4) : base::ReadLe32(d + sig + 4);
    if (said != packed) return std::nullopt;
    return at + length;
  }

  // Just past an APK signing block at `pos` (between the last entry and the
  // central directory: its size, before and after its pairs, and its magic).
  static std::optional<uint64_t> signingBlockEnd(FileView& f, uint64_t pos) {
    const auto size = f.le64(pos);
    if (!size || *size < 24 || !f.holds(pos + 8, *size)) return std::nullopt;
    const uint64_t end = pos + 8 + *size;
    if (f.bytes(end - 16, 16) != "APK Sig Block 42" || f.le64(end - 24) != size) return std::nullopt;
    return end;
  }

  // The end record after the directory that begins at `pos`, its entries
  // walked one by one (and a ZIP64 end record and locator after them).
  static std::optional<uint64_t> endRecord(FileView& f, uint64_t pos) {
    uint8_t c[46];
    while (f.get(pos, c, 46) && base::ReadLe32(c) == kCentral)
      pos += 46 + uint64_t(base::ReadLe16(c + 28)) + base::ReadLe16(c + 30) + base::ReadLe16(c + 32);
    auto sig = f.le32(pos);
    if (sig == kSignature) {
      const auto size = f.le16(pos + 4);
      if (!size) return std::nullopt;
      pos += 6 + *size;
      sig = f.le32(pos);
    }
    if (sig == kZip64End) {
      const auto size = f.le64(pos + 4);
      if (!size || !f.holds(pos + 12, *size)) return std::nullopt;
      pos += 12 + *size;
      sig = f.le32(pos);
    }
    if (sig == kZip64Locator) {
      pos += 20;
      sig = f.le32(pos);
    }
    if (sig != kEnd) return std::nullopt;
    return pos;
  }

  // A ZIP64 archive (large, or written from a stream) puts its own end record
  // and a locator between the central directory and the classic record.
  // True when they are there and the directory ends at the ZIP64 record;
  // the directory's offset and size are then taken from it.
  static bool zip64Directory(FileView& f, uint64_t eocd, uint64_t& cdOffset, uint64_t& cdSize) {
    if (eocd < 20 + 56) return false;
    uint8_t loc[20];
    if (!f.get(eocd - 20, loc, 20) || std::memcmp(loc, "PK\x06\x07", 4) != 0) return false;
    // Every number here comes from the file: compared without sums that could wrap.
    uint64_t rec = base::ReadLe64(loc + 8);
    uint8_t z[56];
    if (rec > eocd - 20 - 56 || !f.get(rec, z, 56) || std::memcmp(z, "PK\x06\x06", 4) != 0) return false;
    if (base::ReadLe64(z + 4) != eocd - 20 - rec - 12) return false;
    uint64_t size = base::ReadLe64(z + 40), offset = base::ReadLe64(z + 48);
    if (offset > rec || size != rec - offset) return false;
    cdOffset = offset;
    cdSize = size;
    return true;
  }

  static std::string_view kindOf(FileView& f, const std::string& first, const uint8_t* h, uint64_t cdOffset,
                                 uint64_t cdSize) {
    if (first == "mimetype") {
      uint16_t extra = base::ReadLe16(h + 28);
      std::string mime = f.bytes(30 + first.size() + extra, 64);
      if (base::StartsWith(mime, "application/vnd.oasis.opendocument.text")) return "odt";
      if (base::StartsWith(mime, "application/vnd.oasis.opendocument.spreadsheet")) return "ods";
      if (base::StartsWith(mime, "application/vnd.oasis.opendocument.presentation")) return "odp";
      if (base::StartsWith(mime, "application/epub+zip")) return "epub";
    }
    std::string cd = f.bytes(cdOffset, static_cast<size_t>(std::min<uint64_t>(cdSize, 1 << 20)));
    bool types = false;
    std::string_view kind = "zip";
    for (size_t p = 0; p + 46 <= cd.size() && std::memcmp(cd.data() + p, "PK\x01\x02", 4) == 0;) {
      auto u16 = [&](size_t at) { return base::ReadLe16(cd.data() + at); };
      size_t n = u16(p + 28), x = u16(p + 30), c = u16(p + 32);
      std::string_view name(cd.data() + p + 46, std::min(n, cd.size() - p - 46));
      if (name == "[Content_Types].xml") types = true;
      if (base::StartsWith(name, "word/"))
        kind = "docx";
      else if (base::StartsWith(name, "xl/"))
        kind = "xlsx";
      else if (base::StartsWith(name, "ppt/"))
        kind = "pptx";
      else if (name == "AndroidManifest.xml")
        return "apk";
      else if (name == "META-INF/MANIFEST.MF" && kind == "zip")
        kind = "jar";
      p += 46 + n + x + c;
    }
    if ((kind == "docx" || kind == "xlsx" || kind == "pptx") && !types) return "zip";
    return kind;
  }
};

}  // namespace

std::unique_ptr<Format> MakeZip() { return std::make_unique<Zip>(); }

}  // namespace delvescan
