#include <cstring>
#include <set>
#include <vector>

#include "base/ByteOrder.h"
#include "base/Text.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kMaxRegular = 0xFFFFFFFA;

// The compound file is as long as its highest sector in use: the allocation
// table (reached through the header's list and the DIFAT chain) says which.
// That length is exact when the last sector is part of the structure read
// (table or directory), an estimate when it is a data sector.
// The directory's stream names tell Word, Excel, PowerPoint and Outlook files
// apart.
class Ole2 : public Family {
 public:
  Ole2()
      : Family({"ole2",
                {{"doc", "Word 97-2003 Document", "doc", 2},
                 {"xls", "Excel 97-2003 Workbook", "xls", 2},
                 {"ppt", "PowerPoint 97-2003 Presentation", "ppt", 2},
                 {"msg", "Outlook Message", "msg", 2},
                 {"ole", "Compound Document", "ole", 0}},
                {{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0}},
                2 * GiB,
                true,
                "the highest sector its allocation table uses: exact when that sector is a table or directory "
                "sector, estimated otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[512];
    if (!f.get(0, h, 512)) return std::nullopt;
    auto le16 = [&](int at) { return base::ReadLe16(h + at); };
    auto le32 = [&](int at) { return base::ReadLe32(h + at); };
    uint16_t major = le16(26), shift = le16(30);
    if (le16(28) != 0xFFFE || le16(32) != 6 || !((major == 3 && shift == 9) || (major == 4 && shift == 12)))
      return std::nullopt;
    if (le32(56) != 4096) return std::nullopt;
    const uint64_t ss = 1ull << shift, perSector = ss / 4;
    uint32_t fatSectors = le32(44), dirStart = le32(48), difatStart = le32(68), difatCount = le32(72);
    // No more table than the largest file needs: each table sector maps perSector sectors.
    if (fatSectors == 0 || fatSectors > f.limit() / ss / perSector + 1) return std::nullopt;
    // The table's sectors, each named once: a list that names one twice, or a
    // DIFAT chain that comes back on itself, is not a compound file.
    std::vector<uint32_t> fatList;
    std::set<uint32_t> named, structure;  // structure: the sectors read as tables
    auto add = [&](uint32_t sec) {
      return sec <= kMaxRegular && named.insert(sec).second && (fatList.push_back(sec), true);
    };
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
      if (!add(le32(76 + 4 * i))) return std::nullopt;
    uint32_t next = difatStart;
    std::vector<uint8_t> sector(ss);
    for (uint32_t d = 0; d < difatCount && fatList.size() < fatSectors; ++d) {
      if (next > kMaxRegular || !structure.insert(next).second || named.count(next)) return std::nullopt;
      if (!f.get((uint64_t(next) + 1) * ss, sector.data(), ss)) return std::nullopt;
      for (uint64_t i = 0; i + 1 < perSector && fatList.size() < fatSectors; ++i)
        if (!add(base::ReadLe32(sector.data() + 4 * i))) return std::nullopt;
      next = base::ReadLe32(sector.data() + ss - 4);
    }
    if (fatList.size() != fatSectors) return std::nullopt;
    std::vector<uint32_t> fat;  // as large as the table sectors read, no more
    fat.reserve(fatList.size() * perSector);
    int64_t highest = -1;
    for (uint32_t sec : fatList) {
      if (!f.get((uint64_t(sec) + 1) * ss, sector.data(), ss)) return std::nullopt;
      structure.insert(sec);
      for (uint64_t i = 0; i < perSector; ++i) {
        uint32_t v = base::ReadLe32(sector.data() + 4 * i);
        if (v != kFree) highest = int64_t(fat.size());
        fat.push_back(v);
      }
    }
    if (highest < 0 || dirStart > highest) return std::nullopt;
    uint64_t end = (uint64_t(highest) + 2) * ss;
    if (end > f.limit()) return std::nullopt;
    std::set<uint32_t> dirSectors;
    std::string_view kind = kindOf(f, fat, dirStart, ss, dirSectors);
    // Exact when the last sector in use is one read as structure; a data
    // sector there is only what the table claims.
    bool checked = structure.count(uint32_t(highest)) || dirSectors.count(uint32_t(highest));
    return Hit{end, kindIndex(kind), !checked};
  }

 private:
  // The kind from the directory's stream names; `read` gets the directory
  // sectors read on the way.
  static std::string_view kindOf(FileView& f, const std::vector<uint32_t>& fat, uint32_t sec, uint64_t ss,
                                 std::set<uint32_t>& read) {
    for (int n = 0; n < 32 && sec < fat.size(); ++n, sec = fat[sec]) {
      read.insert(sec);
      std::string s = f.bytes((uint64_t(sec) + 1) * ss, ss);
      for (size_t e = 0; e + 128 <= s.size(); e += 128) {
        size_t bytes = base::ReadLe16(s.data() + e + 64);
        std::string name;
        for (size_t i = 0; i + 1 < bytes && i < 64; i += 2)
          if (s[e + i]) name.push_back(s[e + i]);
        if (name == "WordDocument") return "doc";
        if (name == "Workbook" || name == "Book") return "xls";
        if (name == "PowerPoint Document") return "ppt";
        if (base::StartsWith(name, "__substg1.0_") || name == "__properties_version1.0") return "msg";
      }
    }
    return "ole";
  }
};

}  // namespace

std::unique_ptr<Format> MakeOle2() { return std::make_unique<Ole2>(); }

}  // namespace delvescan
