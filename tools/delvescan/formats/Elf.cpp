#include <algorithm>
#include <cstring>

#include "tools/delvescan/formats/Family.h"

namespace delvescan {
namespace {

// The far end of the header tables and of every section and segment stored in
// the file.
class Elf : public Family {
 public:
  Elf()
      : Family({"elf",
                {{"elf", "ELF Executable", "elf", 0},
                 {"so", "ELF Shared Object", "so", 0},
                 {"o", "ELF Object", "o", 0},
                 {"core", "ELF Core Dump", "core", 0}},
                {{"\x7F"
                  "ELF",
                  0}},
                1 * GiB,
                true,
                "the far end of its header tables, sections and segments: exact when a table ends the file, "
                "estimated otherwise"}) {}

  std::optional<Hit> recognise(FileView& f) const override {
    uint8_t id[16];
    if (!f.get(0, id, 16)) return std::nullopt;
    bool wide = id[4] == 2, le = id[5] == 1;
    if ((id[4] != 1 && id[4] != 2) || (id[5] != 1 && id[5] != 2) || id[6] != 1) return std::nullopt;
    for (int i = 9; i < 16; ++i)
      if (id[i] != 0) return std::nullopt;
    auto u16 = [&](uint64_t p) { return le ? f.le16(p) : f.be16(p); };
    auto u32 = [&](uint64_t p) { return le ? f.le32(p) : f.be32(p); };
    auto word = [&](uint64_t p) -> std::optional<uint64_t> {
      if (wide) return le ? f.le64(p) : f.be64(p);
      auto v = u32(p);
      return v ? std::optional<uint64_t>(*v) : std::nullopt;
    };
    auto type = u16(16), machine = u16(18);
    auto version = u32(20);
    if (!type || !machine || !version || *type < 1 || *type > 4 || *machine == 0 || *version != 1) return std::nullopt;
    uint64_t w = wide ? 8 : 4;
    auto phoff = word(24 + w), shoff = word(24 + 2 * w);
    uint64_t base = 24 + 3 * w + 4;
    auto ehsize = u16(base), phentsize = u16(base + 2), phnum = u16(base + 4), shentsize = u16(base + 6),
         shnum = u16(base + 8), shstrndx = u16(base + 10);
    if (!phoff || !shoff || !ehsize || !phentsize || !phnum || !shentsize || !shnum || !shstrndx) return std::nullopt;
    if (*ehsize != (wide ? 64 : 52)) return std::nullopt;
    if (*phnum && *phentsize != (wide ? 56 : 32)) return std::nullopt;
    if (*shnum && *shentsize != (wide ? 64 : 40)) return std::nullopt;
    // Offsets and sizes come from the file: sums that would wrap count as past the end.
    auto reach = [](uint64_t at, uint64_t n) { return n > UINT64_MAX - at ? UINT64_MAX : at + n; };
    uint64_t end = *ehsize;
    if (*phnum) end = std::max(end, reach(*phoff, uint64_t(*phnum) * *phentsize));
    if (*shnum) end = std::max(end, reach(*shoff, uint64_t(*shnum) * *shentsize));
    if (end > f.limit()) return std::nullopt;
    const uint64_t tables = end;  // the header and both tables are read below
    bool interpreter = false;     // position-independent executables are ET_DYN with an interpreter
    for (uint32_t i = 0; i < *phnum; ++i) {
      uint64_t e = *phoff + uint64_t(i) * *phentsize;
      if (u32(e) == 3u) interpreter = true;
      auto off = word(wide ? e + 8 : e + 4), filesz = word(wide ? e + 32 : e + 16);
      if (!off || !filesz) return std::nullopt;
      end = std::max(end, reach(*off, *filesz));
    }
    // The section table is the file's own when the section the header names
    // as holding the section names is a string table: where a file lies in
    // pieces, the place its table would have holds another file's bytes (or
    // zeros). A header that names none (or one past an extended count) leaves
    // nothing to check.
    bool namesTable = *shstrndx == 0 || *shstrndx >= *shnum;
    for (uint32_t i = 0; i < *shnum; ++i) {
      uint64_t e = *shoff + uint64_t(i) * *shentsize;
      auto stype = u32(e + 4);
      auto off = word(wide ? e + 24 : e + 16), size = word(wide ? e + 32 : e + 20);
      if (!stype || !off || !size) return std::nullopt;
      if (*stype != 8 && *stype != 0) end = std::max(end, reach(*off, *size));
      if (i == *shstrndx && *stype == 3) namesTable = true;
    }
    if (end > f.limit()) return std::nullopt;
    size_t kind = *type == 1 ? 2 : *type == 2 ? 0 : *type == 3 ? (interpreter ? 0 : 1) : 3;
    // Exact when a table that checks out ends the file (section headers
    // usually come last); an end inside a segment or section is only what
    // the tables claim.
    return Hit{end, kind, tables < end || !namesTable};
  }
};

}  // namespace

std::unique_ptr<Format> MakeElf() { return std::make_unique<Elf>(); }

}  // namespace delvescan
