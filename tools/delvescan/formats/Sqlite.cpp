#include <cstring>

#include "base/ByteOrder.h"
#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// Page size times page count, both from the header; the count is trusted
// only when the header says it is current (version-valid-for equals the
// change counter). Nothing at the end can be checked, so the length is an
// estimate.
class Sqlite : public Family {
 public:
  Sqlite()
      : Family({"sqlite",
                {{"sqlite", "SQLite Database", "sqlite", 0}},
                {{std::string("SQLite format 3\0", 16), 0}},
                8 * GiB,
                false,
                "estimated: page size times the header's page count"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t h[101];
    if (!f.get(0, h, 101)) return std::nullopt;
    uint32_t page = base::ReadBe16(h + 16);
    if (page == 1) page = 65536;
    if (page < 512 || (page & (page - 1)) != 0) return std::nullopt;
    if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2 || h[21] != 64 || h[22] != 32 || h[23] != 32)
      return std::nullopt;
    auto be32 = [&](int at) { return base::ReadBe32(h + at); };
    uint32_t pages = be32(28);
    if (pages == 0 || be32(24) != be32(92)) return std::nullopt;
    uint8_t type = h[100];
    if (type != 0x0D && type != 0x05 && type != 0x0A && type != 0x02) return std::nullopt;
    uint64_t end = uint64_t(page) * pages;
    if (end > f.limit()) return std::nullopt;
    return Hit{end, 0, true};
  }
};

}  // namespace

std::unique_ptr<Format> MakeSqlite() { return std::make_unique<Sqlite>(); }

}  // namespace delvescan
