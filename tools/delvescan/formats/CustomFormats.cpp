#include "tools/delvescan/formats/CustomFormats.h"

#include <algorithm>

#include "tools/common/CustomFormat.h"
#include "tools/common/Identifier.h"
#include "tools/common/Sigledger.h"
#include "tools/common/ToolSettings.h"

namespace delvescan {
namespace {

// A format the user taught: it begins where all its start identifiers hold
// and ends at its end identifier, searched for within its bound. Without an
// end identifier its length is the bound (or what is left of the device).
class CustomFamily : public Format {
 public:
  explicit CustomFamily(ledger::CustomFormat def) : def_(std::move(def)) {
    std::string name = def_.name.empty() ? "Unknown" : def_.name;
    for (auto& c : name)
      if (c == ',' || c == '\r' || c == '\n') c = ' ';
    std::string ext = def_.ext;
    for (auto& c : ext)
      if (c == ',') c = '_';
    info_.family = "custom";
    info_.kinds = {{"custom:" + name, name, ext, 0}};
    info_.maxLength = std::max<uint64_t>(def_.boundBytes(), 1);
    info_.exactEnd = !def_.ends.empty();
    info_.endRule = info_.exactEnd ? "exact: its end identifier" : "estimated: its bound";
    // Search for the best anchor that stands inside the file.
    std::vector<sig::StartIdentifier> usable;
    for (const auto& s : def_.starts)
      if (s.offset >= 0 && !s.bytes.empty()) usable.push_back(s);
    if (!usable.empty()) {
      const auto& anchor = usable[sig::AnchorIndex(usable)];
      info_.signatures.push_back(
          {std::string(anchor.bytes.begin(), anchor.bytes.end()), static_cast<uint32_t>(anchor.offset)});
    }
    reach_ = 0;
    for (const auto& s : def_.starts)
      reach_ = std::max<uint64_t>(reach_, static_cast<uint64_t>(std::max(0, s.offset)) + s.bytes.size());
  }

  const FormatInfo& info() const override { return info_; }

  std::optional<Hit> recognise(FileView& f) const override {
    std::string head = f.bytes(0, reach_);
    std::span<const uint8_t> h(reinterpret_cast<const uint8_t*>(head.data()), head.size());
    if (!sig::AllStartsHold(def_.starts, h, 0)) return std::nullopt;
    uint64_t bound = std::min(def_.boundBytes(), f.limit());
    if (def_.ends.empty()) return bound ? std::optional<Hit>(Hit{bound, 0, true}) : std::nullopt;
    std::string body = f.bytes(0, bound);
    std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    auto end = sig::FindEnd(def_.ends, b, sig::EndSearchFrom(def_.starts), bound);
    if (!end || *end == 0) return std::nullopt;
    return Hit{*end, 0};
  }

 private:
  ledger::CustomFormat def_;
  FormatInfo info_;
  uint64_t reach_ = 0;
};

}  // namespace

std::vector<std::unique_ptr<Format>> LoadCustomFormats(const std::string& path, std::string* error) {
  std::vector<std::unique_ptr<Format>> out;
  std::string key = toolio::ToolSetting(ledger::kKeySetting);
  for (auto& def : ledger::LoadLedgerFile(path, key, error)) {
    if (!def.searchable()) continue;
    auto family = std::make_unique<CustomFamily>(std::move(def));
    if (!family->info().signatures.empty()) out.push_back(std::move(family));
  }
  return out;
}

}  // namespace delvescan
