#include "tools/delvescan/engine/Scanner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <hs/hs.h>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "tools/delvescan/engine/SecondHalf.h"

namespace delvescan {

// The compiled multi-pattern database of the byte-by-byte mode.
struct Scanner::Matcher {
  hs_database_t* db = nullptr;
  hs_scratch_t* scratch = nullptr;
  ~Matcher() {
    if (scratch) hs_free_scratch(scratch);
    if (db) hs_free_database(db);
  }
};

namespace {

struct Candidate {
  uint64_t start;
  size_t pattern;
  bool operator<(const Candidate& o) const { return start != o.start ? start < o.start : pattern < o.pattern; }
};

}  // namespace

namespace {

// Bytes of a literal the matcher is given: the matcher refuses literals that
// begin with a zero byte, so leading zeros are left for the check that every
// candidate gets anyway (Scanner::matches) and only the rest is searched for.
size_t LeadingZeros(const std::string& bytes) {
  size_t n = 0;
  while (n < bytes.size() && bytes[n] == '\0') ++n;
  return n;
}

// Compiles the literals of the given patterns into one streaming database;
// the error text on failure.
template <typename Pattern>
std::optional<std::string> Compile(const std::vector<Pattern>& patterns, const std::vector<size_t>& which,
                                   hs_database_t** db) {
  std::vector<const char*> exprs;
  std::vector<size_t> lens;
  std::vector<unsigned> flags, ids;
  for (size_t i : which) {
    if (patterns[i].blockStartsOnly) continue;
    size_t skip = LeadingZeros(patterns[i].bytes);
    exprs.push_back(patterns[i].bytes.data() + skip);
    lens.push_back(patterns[i].bytes.size() - skip);
    flags.push_back(patterns[i].caseless ? HS_FLAG_CASELESS : 0);
    ids.push_back(static_cast<unsigned>(i));
  }
  hs_compile_error_t* err = nullptr;
  if (hs_compile_lit_multi(exprs.data(), flags.data(), ids.data(), lens.data(), static_cast<unsigned>(exprs.size()),
                           HS_MODE_STREAM, nullptr, db, &err) == HS_SUCCESS)
    return std::nullopt;
  std::string what = err && err->message ? err->message : "pattern compilation failed";
  hs_free_compile_error(err);
  return what;
}

}  // namespace

Scanner::Scanner(std::vector<Target> targets) : targets_(std::move(targets)), byFirstByte_(256) {
  // A family that cannot be searched for is left out with a warning; the
  // others still scan.
  std::vector<bool> usable(targets_.size(), false);
  auto leaveOut = [&](size_t t, const std::string& why) {
    usable[t] = false;
    const auto& labels = targets_[t].labels;
    warnings_.push_back("the format " + (labels.empty() ? targets_[t].format->info().family : labels[0].name) +
                        " is left out of the scan: " + why);
  };
  for (size_t t = 0; t < targets_.size(); ++t) {
    usable[t] =
        std::any_of(targets_[t].labels.begin(), targets_[t].labels.end(), [](const Label& l) { return l.admitted; });
    if (!usable[t]) continue;
    for (const auto& sig : targets_[t].format->info().signatures)
      if (!sig.bytes.empty() && LeadingZeros(sig.bytes) == sig.bytes.size())
        leaveOut(t, "its start identifier is only zero bytes");
  }
  std::vector<Pattern> all;
  for (size_t t = 0; t < targets_.size(); ++t) {
    if (!usable[t]) continue;
    for (const auto& sig : targets_[t].format->info().signatures)
      if (!sig.bytes.empty()) all.push_back({t, sig.bytes, sig.offset, sig.caseless});
    if (targets_[t].format->info().leadingSpace)
      for (const char* space : {" ", "\t", "\n", "\r", "\f"}) all.push_back({t, space, 0, false, true});
  }
  std::vector<size_t> every(all.size());
  for (size_t i = 0; i < all.size(); ++i) every[i] = i;
  hs_database_t* db = nullptr;
  if (!all.empty() && Compile(all, every, &db)) {
    // Find the families whose literals the matcher refuses, and go on without them.
    for (size_t t = 0; t < targets_.size(); ++t) {
      if (!usable[t]) continue;
      std::vector<size_t> own;
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i].target == t) own.push_back(i);
      hs_database_t* alone = nullptr;
      if (auto err = Compile(all, own, &alone)) leaveOut(t, *err);
      if (alone) hs_free_database(alone);
    }
  }
  for (const auto& p : all) {
    if (!usable[p.target]) continue;
    patterns_.push_back(p);
    const Probe probe = ProbeOf(p, patterns_.size() - 1);
    longestReach_ = std::max<uint32_t>(longestReach_, p.offset + static_cast<uint32_t>(p.bytes.size()));
    if (p.offset != 0) {
      atOffset_.push_back(probe);
    } else if (p.caseless && std::isalpha(static_cast<unsigned char>(p.bytes[0]))) {
      byFirstByte_[std::tolower(static_cast<unsigned char>(p.bytes[0]))].push_back(probe);
      byFirstByte_[std::toupper(static_cast<unsigned char>(p.bytes[0]))].push_back(probe);
    } else {
      byFirstByte_[static_cast<uint8_t>(p.bytes[0])].push_back(probe);
    }
  }
  if (patterns_.empty()) {
    if (db) hs_free_database(db);
    return;
  }
  matcher_ = std::make_unique<Matcher>();
  if (db && patterns_.size() == all.size()) {
    matcher_->db = db;
  } else {
    if (db) hs_free_database(db);
    std::vector<size_t> kept(patterns_.size());
    for (size_t i = 0; i < kept.size(); ++i) kept[i] = i;
    if (auto err = Compile(patterns_, kept, &matcher_->db)) throw std::runtime_error(*err);
  }
  if (hs_alloc_scratch(matcher_->db, &matcher_->scratch) != HS_SUCCESS) throw std::runtime_error("no scratch space");
}

Scanner::~Scanner() = default;

Scanner::Probe Scanner::ProbeOf(const Pattern& p, size_t index) {
  Probe probe;
  probe.offset = p.offset;
  probe.span = static_cast<uint32_t>(std::min<size_t>(p.bytes.size(), 8));
  probe.pattern = index;
  uint8_t bytes[8] = {}, mask[8] = {};
  for (size_t i = 0; i < probe.span; ++i) {
    const auto c = static_cast<uint8_t>(p.bytes[i]);
    const bool letter = p.caseless && std::isalpha(c);
    mask[i] = letter ? 0xDF : 0xFF;
    bytes[i] = static_cast<uint8_t>(c & mask[i]);
  }
  std::memcpy(&probe.bytes, bytes, 8);
  std::memcpy(&probe.mask, mask, 8);
  return probe;
}

// False only when the block in hand rules the pattern out; what lies past the
// block is left to the full check.
// Inline, and one load of eight bytes where they are there (a copy of a
// length known only at run time would be a call at every block).
inline bool Scanner::plausible(const Probe& probe, const uint8_t* here, uint64_t room) const {
  if (probe.offset + probe.span > room) return true;
  uint64_t v = 0;
  if (probe.offset + 8 <= room)
    std::memcpy(&v, here + probe.offset, 8);
  else
    std::memcpy(&v, here + probe.offset, probe.span);
  if ((v & probe.mask) != probe.bytes) return false;
  const Pattern& p = patterns_[probe.pattern];
  if (p.bytes.size() <= 8 || p.caseless || p.offset + p.bytes.size() > room) return true;
  return std::memcmp(here + p.offset + 8, p.bytes.data() + 8, p.bytes.size() - 8) == 0;
}

uint64_t Scanner::LeadStart(ByteSource& source, uint64_t at, uint64_t floor, uint64_t blockSize) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  uint64_t from = at;
  char buf[64];
  while (from > floor) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, from - floor));
    if (source.read(from - n, buf, n) != n) break;
    size_t k = n;
    while (k > 0 && space(buf[k - 1])) --k;
    from -= n - k;
    if (k > 0) break;
  }
  const uint64_t block = (from + blockSize - 1) / blockSize * blockSize;
  return block <= at ? block : from;
}

bool Scanner::matches(ByteSource& source, uint64_t start, const Pattern& p) const {
  char buf[64];
  size_t n = std::min(p.bytes.size(), sizeof buf);
  if (source.read(start + p.offset, buf, n) != n) return false;
  if (!p.caseless) return std::memcmp(buf, p.bytes.data(), n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(buf[i])) != std::tolower(static_cast<unsigned char>(p.bytes[i])))
      return false;
  return true;
}

void Scanner::scan(ByteSource& source, const ScanRequest& rq, ScanListener& listener) {
  const uint64_t deviceEnd = std::min(rq.deviceEnd, source.size());
  const uint64_t end = std::min(rq.start + rq.length, deviceEnd);
  if (rq.start >= end || patterns_.empty()) return;
  const uint64_t bs = rq.blockSize ? rq.blockSize : 512;
  uint64_t skipUntil = rq.start;
  uint64_t lastTried = UINT64_MAX;  // a position where some family already claimed a file
  auto clock = std::chrono::steady_clock::now();

  // Places where a family's own checks found that none of its files begins.
  std::vector<RuledOut> ruledOut(targets_.size());

  // Tries one candidate; true when a file was reported there.
  auto attempt = [&](uint64_t start, size_t pi) {
    if (start < skipUntil || start == lastTried || start >= end) return;
    const Pattern& p = patterns_[pi];
    if (!matches(source, start, p)) return;
    if (ruledOut[p.target].contains(start)) return;
    const Target& t = targets_[p.target];
    const FormatInfo& info = t.format->info();
    // Not before a file already found, so finds stay in order.
    if (info.leadingSpace && rq.byteByByte)
      start =
          LeadStart(source, start, std::max({skipUntil, rq.start, lastTried == UINT64_MAX ? 0 : lastTried + 1}), bs);
    FileView view(source, start, std::min(info.maxLength, deviceEnd - start));
    auto hit = t.format->recogniseInScan(view, ruledOut[p.target]);
    if (!hit || hit->length == 0) return;
    if (hit->kind >= t.labels.size()) throw std::logic_error("the " + info.family + " family reported a kind it lacks");
    lastTried = start;
    if (!t.labels[hit->kind].admitted) return;
    // A file whose end is certain holds no other file's start, nor does the
    // part of one that is surely its own.
    const uint64_t claimed = hit->estimated ? std::min(hit->owned, hit->length) : hit->length;
    listener.found(Found{start, hit->length, &t, hit->kind, hit->estimated, claimed});
    skipUntil = std::max(skipUntil, start + claimed);
  };

  hs_stream_t* stream = nullptr;
  // Closed however the scan ends (a device that vanishes throws).
  struct StreamGuard {
    hs_stream_t*& stream;
    hs_scratch_t* scratch;
    ~StreamGuard() {
      if (stream) hs_close_stream(stream, scratch, nullptr, nullptr);
    }
  } guard{stream, matcher_ ? matcher_->scratch : nullptr};
  std::vector<Candidate> found;
  if (rq.byteByByte && hs_open_stream(matcher_->db, 0, &stream) != HS_SUCCESS)
    throw std::runtime_error("cannot open a match stream");
  struct Ctx {
    std::vector<Candidate>* out;
    const std::vector<Pattern>* patterns;
    uint64_t base;  // where the current stream began on the device
  } ctx{&found, &patterns_, rq.start};
  auto onMatch = [](unsigned id, unsigned long long, unsigned long long to, unsigned, void* c) -> int {
    auto* x = static_cast<Ctx*>(c);
    const Pattern& p = (*x->patterns)[id];
    uint64_t reach = p.bytes.size() + p.offset;
    uint64_t abs = x->base + to;
    if (abs >= reach) x->out->push_back({abs - reach, id});
    return 0;
  };

  // A fast scan of cached bytes hands its second half to another core.
  std::unique_ptr<SecondHalf> second;
  uint64_t handOver = UINT64_MAX;  // where this core may take the second half's finds over
  if (!rq.byteByByte && end - rq.start >= rq.splitFrom) {
    uint64_t mid =
        rq.splitAt ? rq.splitAt : rq.start + (end - rq.start) / 2 / ByteSource::kBlockBytes * ByteSource::kBlockBytes;
    if (mid > rq.start && mid < end) {
      if (auto copy = source.cachedCopy(mid, end)) {
        try {
          second = std::make_unique<SecondHalf>(
              std::move(copy), rq, mid, end,
              [this](ByteSource& s, const ScanRequest& r, ScanListener& l) { scan(s, r, l); });
          handOver = mid;
        } catch (const std::system_error&) {
          // No second thread: this core scans the whole range.
        }
      }
    }
  }

  uint64_t off = rq.start;
  // Progress at most every 400 ms, from the loop and also while a format
  // check reads far ahead of it.
  auto reportProgress = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - clock < std::chrono::milliseconds(400)) return;
    clock = now;
    listener.progress(second ? std::min(off, second->from()) - rq.start + second->done() : off - rq.start);
  };
  struct Ticker {
    ByteSource& source;
    ~Ticker() { source.onRead = nullptr; }
  } ticker{source};
  source.onRead = reportProgress;
  const std::function<void()> reportWhileWaiting = reportProgress;
  while (off < end) {
    if (rq.stop && rq.stop->load(std::memory_order_relaxed)) return;
    // Whole blocks inside a file already found hold no other start: leave
    // them unread (a large video costs its headers, not its length).
    if (skipUntil >= off + ByteSource::kBlockBytes) {
      off = std::min(end, skipUntil / ByteSource::kBlockBytes * ByteSource::kBlockBytes);
      if (off >= end) break;
      if (stream) {
        // The matcher's offsets count from where its stream began.
        hs_close_stream(stream, matcher_->scratch, nullptr, nullptr);
        stream = nullptr;
        if (hs_open_stream(matcher_->db, 0, &stream) != HS_SUCCESS)
          throw std::runtime_error("cannot open a match stream");
        ctx.base = off;
      }
    }
    // A candidate starts at most a signature's reach before the block in hand.
    source.release(off - std::min<uint64_t>(off, longestReach_));
    ByteSource::Block b = source.block(off);
    if (b.data == nullptr || off >= b.start + b.valid) break;  // the device ended early
    const uint64_t blockEnd = std::min<uint64_t>(b.start + b.valid, end);
    if (rq.byteByByte) {
      found.clear();
      // Feed a little past the range so a signature that begins inside it is seen whole.
      uint64_t feedEnd = blockEnd == end ? std::min<uint64_t>(b.start + b.valid, end + longestReach_) : blockEnd;
      if (hs_scan_stream(stream, reinterpret_cast<const char*>(b.data + (off - b.start)),
                         static_cast<unsigned>(feedEnd - off), 0, matcher_->scratch, onMatch, &ctx) != HS_SUCCESS)
        throw std::runtime_error("pattern matching failed");
      std::sort(found.begin(), found.end());
      for (const auto& c : found) attempt(c.start, c.pattern);
    } else {
      for (uint64_t p = (off + bs - 1) / bs * bs; p < blockEnd; p += bs) {
        if (p < skipUntil) {
          p = (skipUntil + bs - 1) / bs * bs - bs;
          continue;
        }
        if (p >= handOver) {
          if (second->agreesAt(p, reportWhileWaiting)) {
            for (const Found& f : second->findsFrom(p)) listener.found(f);
            return;
          }
          if (second->failed()) handOver = UINT64_MAX;
        }
        // Another read inside a check may have moved the cache; fetch again.
        if (p < b.start || p >= b.start + b.valid || b.data == nullptr) b = source.block(p);
        const uint8_t* here = b.data + (p - b.start);
        uint64_t room = b.start + b.valid - p;
        // A check may read far ahead and reuse the block in hand for other
        // bytes: after one, the block holding p is fetched again.
        auto tryAt = [&](const Probe& probe) {
          attempt(p, probe.pattern);
          b = source.block(p);
          here = b.data + (p - b.start);
          room = b.start + b.valid - p;
        };
        // Rule a pattern out from the block in hand before asking the format.
        for (const Probe& probe : byFirstByte_[*here])
          if (plausible(probe, here, room)) tryAt(probe);
        for (const Probe& probe : atOffset_)
          if (plausible(probe, here, room)) tryAt(probe);
      }
    }
    off = blockEnd;
    reportProgress();
  }
}

}  // namespace delvescan
