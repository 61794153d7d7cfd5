#include "tools/delvescan/formats/CustomFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "tools/common/CustomFormat.h"
#include "tools/common/Identifier.h"
#include "tools/common/Sigledger.h"
#include "tools/common/ToolSettings.h"

namespace delvescan {
namespace {

// Far more than any set of taught formats needs.
constexpr uint64_t kLargestCustomFormatFile = 16 * MiB;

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
    // Search for the best anchor that stands inside the file; zero bytes
    // alone make a poor one (they fill empty disks), so they come last.
    std::vector<sig::StartIdentifier> usable, zeros;
    for (const auto& s : def_.starts) {
      if (s.offset < 0 || s.bytes.empty()) continue;
      bool allZero = std::all_of(s.bytes.begin(), s.bytes.end(), [](uint8_t b) { return b == 0; });
      (allZero ? zeros : usable).push_back(s);
    }
    if (usable.empty()) usable = zeros;
    if (!usable.empty()) {
      const auto& anchor = usable[sig::AnchorIndex(usable)];
      info_.signatures.push_back(
          {std::string(anchor.bytes.begin(), anchor.bytes.end()), static_cast<uint32_t>(anchor.offset)});
    }
  }

  const FormatInfo& info() const override { return info_; }

  std::optional<Hit> recognise(FileView& f) const override {
    // Each start identifier is read where it stands, however far in.
    std::string bytes;
    for (const auto& s : def_.starts) {
      if (s.offset < 0 || s.bytes.empty()) return std::nullopt;  // before the start: it cannot hold
      bytes.resize(s.bytes.size());
      if (!f.get(static_cast<uint64_t>(s.offset), bytes.data(), bytes.size()) ||
          std::memcmp(bytes.data(), s.bytes.data(), bytes.size()) != 0)
        return std::nullopt;
    }
    if (def_.starts.empty()) return std::nullopt;
    if (def_.ends.empty()) return f.limit() ? std::optional<Hit>(Hit{f.limit(), 0, true}) : std::nullopt;
    // The earliest end: the first place of an end identifier after the start
    // identifiers, plus its extra bytes, within the bound. The search reads in
    // pieces and is shared with the candidates around this one.
    const uint64_t from = sig::EndSearchFrom(def_.starts);
    std::optional<uint64_t> best;
    for (const auto& e : def_.ends) {
      if (e.bytes.empty() || e.extra < 0) continue;
      std::string_view needle(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
      auto at = f.find(needle, from);
      if (!at) continue;
      uint64_t end = *at + e.bytes.size() + static_cast<uint64_t>(e.extra);
      if (end <= f.limit() && (!best || end < *best)) best = end;
    }
    if (!best || *best == 0) return std::nullopt;
    return Hit{*best, 0};
  }

 private:
  ledger::CustomFormat def_;
  FormatInfo info_;
};

}  // namespace

std::unique_ptr<Format> MakeCustomFormat(ledger::CustomFormat def) {
  if (!def.searchable()) return nullptr;
  auto family = std::make_unique<CustomFamily>(std::move(def));
  if (family->info().signatures.empty()) return nullptr;
  return family;
}

std::vector<std::unique_ptr<Format>> LoadCustomFormats(const std::string& path, std::string* error) {
  std::vector<std::unique_ptr<Format>> out;
  std::string why;
  // Whatever is wrong with the file (a folder, a device, something huge,
  // damage, another key), the scan goes on without it and says why.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) why = "cannot read " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "the custom-format file " + path + " is not a file";
  } else if (static_cast<uint64_t>(st.st_size) > kLargestCustomFormatFile) {
    why = "the custom-format file " + path + " is too large to be one";
  } else {
    try {
      std::string key = toolio::ToolSetting(ledger::kKeySetting);
      for (auto& def : ledger::LoadLedgerFile(path, key, &why))
        if (auto family = MakeCustomFormat(std::move(def))) out.push_back(std::move(family));
    } catch (const std::exception& e) {
      out.clear();
      why = "cannot read the custom-format file " + path + ": " + e.what();
    }
  }
  if (!why.empty()) out.clear();
  if (error) *error = why;
  return out;
}

}  // namespace delvescan
