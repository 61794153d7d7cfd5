#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// From the first local header to the end-of-central-directory record whose
// directory ends right where the record begins. The first entry and the
// directory's names tell office and open-document files from plain archives.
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
    uint64_t from = 30 + nameLen;
    if (auto walked = walkEntries(f)) from = *walked;
    for (;;) {
      auto eocd = f.find("PK\x05\x06", from);
      if (!eocd) return std::nullopt;
      uint8_t e[22];
      if (!f.get(*eocd, e, 22)) return std::nullopt;
      uint64_t cdSize = base::ReadLe32(e + 12);
      uint64_t cdOffset = base::ReadLe32(e + 16);
      uint16_t comment = base::ReadLe16(e + 20);
      bool closes = cdOffset + cdSize == *eocd && (e[4] | e[5] | e[6] | e[7]) == 0;
      if (!closes) closes = zip64Directory(f, *eocd, cdOffset, cdSize);
      if (closes) {
        uint64_t end = *eocd + 22 + comment;
        if (end > f.limit()) return std::nullopt;
        return Hit{end, kindIndex(kindOf(f, name, h, cdOffset, cdSize))};
      }
      // An entry inside an archive that began earlier: no end record further
      // on can be this start's (the search would otherwise read to the
      // format's largest length, gigabytes, for every such entry).
      if (endsArchiveAround(f, *eocd, e)) return std::nullopt;
      from = *eocd + 4;
    }
  }

 private:
  // Steps from local header to local header while their sizes are known, so
  // the search for the directory's end starts at the central directory
  // instead of reading every entry's data.
  static std::optional<uint64_t> walkEntries(FileView& f) {
    uint64_t pos = 0;
    for (int n = 0; n < 1000000; ++n) {
      uint8_t h[30];
      if (!f.get(pos, h, 30)) return std::nullopt;
      if (std::memcmp(h, "PK\x01\x02", 4) == 0) return pos;
      if (std::memcmp(h, "PK\x03\x04", 4) != 0) return std::nullopt;
      uint16_t flags = base::ReadLe16(h + 6);
      if (flags & 8) return std::nullopt;  // sizes follow the data: only a search finds the end
      uint32_t packed = base::ReadLe32(h + 18);
      if (packed == 0xFFFFFFFF) return std::nullopt;  // ZIP64
      uint16_t name = base::ReadLe16(h + 26), extra = base::ReadLe16(h + 28);
      pos += 30 + uint64_t(name) + extra + packed;
      if (pos > f.limit()) return std::nullopt;
    }
    return std::nullopt;
  }

  // True when the end record at `eocd` closes a whole archive that begins
  // before this view and whose central directory lies after its start: its
  // directory's entries follow one another from where the record puts them
  // to the record itself.
  static bool endsArchiveAround(FileView& f, uint64_t eocd, const uint8_t* e) {
    if ((e[4] | e[5] | e[6] | e[7]) != 0) return false;
    const uint64_t cdSize = base::ReadLe32(e + 12), cdOffset = base::ReadLe32(e + 16);
    if (cdSize == 0 || cdSize > eocd || cdOffset + cdSize <= eocd) return false;
    uint64_t pos = eocd - cdSize;
    while (pos < eocd) {
      uint8_t c[46];
      if (!f.get(pos, c, 46) || std::memcmp(c, "PK\x01\x02", 4) != 0) return false;
      pos += 46 + uint64_t(base::ReadLe16(c + 28)) + base::ReadLe16(c + 30) + base::ReadLe16(c + 32);
    }
    return pos == eocd;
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
