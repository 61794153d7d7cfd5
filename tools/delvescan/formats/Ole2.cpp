#include <cstring>
#include <vector>

#include "tools/delvescan/formats/Family.h"
#include "base/ByteOrder.h"
#include "base/Text.h"

namespace delvescan {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kMaxRegular = 0xFFFFFFFA;

// The compound file is as long as its highest sector in use: the allocation
// table (reached through the header's list and the DIFAT chain) says which.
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
                "exact: the highest sector its allocation table uses"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[512];
    if (!f.get(0, h, 512)) return std::nullopt;
    auto le16 = [&](int at) { return base::ReadLe16(h + at); };
    auto le32 = [&](int at) { return base::ReadLe32(h + at); };
    uint16_t major = le16(26), shift = le16(30);
    if (le16(28) != 0xFFFE || le16(32) != 6 || !((major == 3 && shift == 9) || (major == 4 && shift == 12)))
      return std::nullopt;
    if (le32(56) != 4096) return std::nullopt;
    const uint64_t ss = 1ull << shift;
    uint32_t fatSectors = le32(44), dirStart = le32(48), difatStart = le32(68), difatCount = le32(72);
    if (fatSectors == 0 || fatSectors > (f.limit() / ss) + 1) return std::nullopt;
    std::vector<uint32_t> fatList;
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(le32(76 + 4 * i));
    uint32_t next = difatStart;
    for (uint32_t d = 0; d < difatCount && fatList.size() < fatSectors && next <= kMaxRegular; ++d) {
      std::string s = f.bytes((uint64_t(next) + 1) * ss, ss);
      if (s.size() != ss) return std::nullopt;
      auto* p = reinterpret_cast<const uint8_t*>(s.data());
      for (uint64_t i = 0; i + 1 < ss / 4 && fatList.size() < fatSectors; ++i)
        fatList.push_back(base::ReadLe32(p + 4 * i));
      next = base::ReadLe32(p + ss - 4);
    }
    if (fatList.size() != fatSectors) return std::nullopt;
    std::vector<uint32_t> fat;
    int64_t highest = -1;
    for (uint32_t sec : fatList) {
      if (sec > kMaxRegular) return std::nullopt;
      std::string s = f.bytes((uint64_t(sec) + 1) * ss, ss);
      if (s.size() != ss) return std::nullopt;
      auto* p = reinterpret_cast<const uint8_t*>(s.data());
      for (uint64_t i = 0; i < ss / 4; ++i) {
        uint32_t v = base::ReadLe32(p + 4 * i);
        if (v != kFree) highest = int64_t(fat.size());
        fat.push_back(v);
      }
    }
    if (highest < 0 || dirStart > highest) return std::nullopt;
    uint64_t end = (uint64_t(highest) + 2) * ss;
    if (end > f.limit()) return std::nullopt;
    return Hit{end, kindIndex(kindOf(f, fat, dirStart, ss))};
  }

 private:
  static std::string_view kindOf(FileView& f, const std::vector<uint32_t>& fat, uint32_t sec, uint64_t ss) {
    for (int n = 0; n < 32 && sec < fat.size(); ++n, sec = fat[sec]) {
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
