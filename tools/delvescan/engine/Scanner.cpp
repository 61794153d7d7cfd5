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

// One scan of one range. It reads the range block by block: byte by byte
// it feeds each block to the matcher and tries what it finds there; fast it
// tries each block start whose bytes a pattern's probe allows. A file found
// claims the bytes after its start, which the scan then steps over. A fast
// scan of cached bytes hands its second half to another core.
class Scanner::Pass {
 public:
  Pass(Scanner& scanner, ByteSource& source, const ScanRequest& rq, ScanListener& listener);
  ~Pass();
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  void run();

 private:
  // Tries one candidate: a file reported there claims what it owns.
  void attempt(uint64_t start, size_t pattern);
  // Starts the second half on another core where the range and the cache allow.
  void splitOff();
  // At a block start at or past handOver_: true once the second half's finds
  // from p on were reported, which ends this scan.
  bool handedOverAt(uint64_t p);
  // Leaves whole blocks inside what a file found claims unread; false when
  // that reaches the range's end.
  bool stepOverClaims();
  // Byte by byte: the block in hand [off_, blockEnd) through the matcher.
  void searchBytes(const ByteSource::Block& b, uint64_t blockEnd);
  // Fast: every block start in [off_, blockEnd); false when the second half
  // took the rest over.
  bool tryBlockStarts(ByteSource::Block b, uint64_t blockEnd);
  // Progress at most every 400 ms, from the loop and also while a format
  // check reads far ahead of it.
  void reportProgress();
  void openStream();
  void closeStream();
  static int OnMatch(unsigned id, unsigned long long from, unsigned long long to, unsigned flags, void* pass);

  Scanner& scanner_;
  ByteSource& source_;
  const ScanRequest& rq_;
  ScanListener& listener_;
  const uint64_t deviceEnd_;
  const uint64_t end_;
  const uint64_t blockSize_;         // fast scans try multiples of it only
  uint64_t off_;                     // where the block in hand begins
  uint64_t skipUntil_;               // what files found claim ends here
  uint64_t lastTried_ = UINT64_MAX;  // a position where some family already claimed a file
  // Places where a family's own checks found that none of its files begins.
  std::vector<RuledOut> ruledOut_;
  std::chrono::steady_clock::time_point lastProgress_;

  // Byte by byte: the matcher's stream, where it began on the device, and
  // the candidates it found in the block in hand.
  hs_stream_t* stream_ = nullptr;
  uint64_t streamBase_;
  std::vector<Candidate> candidates_;

  std::unique_ptr<SecondHalf> second_;
  uint64_t handOver_ = UINT64_MAX;  // where this core may take the second half's finds over
  const std::function<void()> reportWhileWaiting_;
};

Scanner::Pass::Pass(Scanner& scanner, ByteSource& source, const ScanRequest& rq, ScanListener& listener)
    : scanner_(scanner),
      source_(source),
      rq_(rq),
      listener_(listener),
      deviceEnd_(std::min(rq.deviceEnd, source.size())),
      end_(std::min(rq.start + rq.length, deviceEnd_)),
      blockSize_(rq.blockSize ? rq.blockSize : 512),
      off_(rq.start),
      skipUntil_(rq.start),
      ruledOut_(scanner.targets_.size()),
      lastProgress_(std::chrono::steady_clock::now()),
      streamBase_(rq.start),
      reportWhileWaiting_([this] { reportProgress(); }) {}

// Closed however the scan ends (a device that vanishes throws).
Scanner::Pass::~Pass() {
  source_.onRead = nullptr;
  closeStream();
}

void Scanner::Pass::openStream() {
  if (hs_open_stream(scanner_.matcher_->db, 0, &stream_) != HS_SUCCESS)
    throw std::runtime_error("cannot open a match stream");
}

void Scanner::Pass::closeStream() {
  if (stream_) hs_close_stream(stream_, scanner_.matcher_->scratch, nullptr, nullptr);
  stream_ = nullptr;
}

int Scanner::Pass::OnMatch(unsigned id, unsigned long long, unsigned long long to, unsigned, void* pass) {
  auto* self = static_cast<Pass*>(pass);
  const Pattern& p = self->scanner_.patterns_[id];
  const uint64_t reach = p.bytes.size() + p.offset;
  const uint64_t at = self->streamBase_ + to;
  if (at >= reach) self->candidates_.push_back({at - reach, id});
  return 0;
}

void Scanner::Pass::attempt(uint64_t start, size_t pi) {
  if (start < skipUntil_ || start == lastTried_ || start >= end_) return;
  const Pattern& p = scanner_.patterns_[pi];
  if (!scanner_.matches(source_, start, p)) return;
  if (ruledOut_[p.target].contains(start)) return;
  const Target& t = scanner_.targets_[p.target];
  const FormatInfo& info = t.format->info();
  // Not before a file already found, so finds stay in order.
  if (info.leadingSpace && rq_.byteByByte)
    start = LeadStart(source_, start, std::max({skipUntil_, rq_.start, lastTried_ == UINT64_MAX ? 0 : lastTried_ + 1}),
                      blockSize_);
  FileView view(source_, start, std::min(info.maxLength, deviceEnd_ - start));
  auto hit = t.format->recogniseInScan(view, ruledOut_[p.target]);
  if (!hit || hit->length == 0) return;
  if (hit->kind >= t.labels.size()) throw std::logic_error("the " + info.family + " family reported a kind it lacks");
  lastTried_ = start;
  if (!t.labels[hit->kind].admitted) return;
  // A file whose end is certain holds no other file's start, nor does the
  // part of one that is surely its own.
  const uint64_t claimed = hit->estimated ? std::min(hit->owned, hit->length) : hit->length;
  listener_.found(Found{start, hit->length, &t, hit->kind, hit->estimated, claimed});
  skipUntil_ = std::max(skipUntil_, start + claimed);
}

void Scanner::Pass::splitOff() {
  if (rq_.byteByByte || end_ - rq_.start < rq_.splitFrom) return;
  const uint64_t mid = rq_.splitAt
                           ? rq_.splitAt
                           : rq_.start + (end_ - rq_.start) / 2 / ByteSource::kBlockBytes * ByteSource::kBlockBytes;
  if (mid <= rq_.start || mid >= end_) return;
  auto copy = source_.cachedCopy(mid, end_);
  if (!copy) return;
  try {
    Scanner& scanner = scanner_;
    second_ = std::make_unique<SecondHalf>(
        std::move(copy), rq_, mid, end_,
        [&scanner](ByteSource& s, const ScanRequest& r, ScanListener& l) { scanner.scan(s, r, l); });
    handOver_ = mid;
  } catch (const std::system_error&) {
    // No second thread: this core scans the whole range.
  }
}

bool Scanner::Pass::handedOverAt(uint64_t p) {
  if (second_->agreesAt(p, reportWhileWaiting_)) {
    for (const Found& f : second_->findsFrom(p)) listener_.found(f);
    return true;
  }
  if (second_->failed()) handOver_ = UINT64_MAX;
  return false;
}

void Scanner::Pass::reportProgress() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastProgress_ < std::chrono::milliseconds(400)) return;
  lastProgress_ = now;
  listener_.progress(second_ ? std::min(off_, second_->from()) - rq_.start + second_->done() : off_ - rq_.start);
}

bool Scanner::Pass::stepOverClaims() {
  // Whole blocks inside a file already found hold no other start: leave
  // them unread (a large video costs its headers, not its length).
  if (skipUntil_ < off_ + ByteSource::kBlockBytes) return true;
  off_ = std::min(end_, skipUntil_ / ByteSource::kBlockBytes * ByteSource::kBlockBytes);
  if (off_ >= end_) return false;
  if (stream_) {
    // The matcher's offsets count from where its stream began.
    closeStream();
    openStream();
    streamBase_ = off_;
  }
  return true;
}

void Scanner::Pass::searchBytes(const ByteSource::Block& b, uint64_t blockEnd) {
  candidates_.clear();
  // Feed a little past the range so a signature that begins inside it is seen whole.
  const uint64_t feedEnd =
      blockEnd == end_ ? std::min<uint64_t>(b.start + b.valid, end_ + scanner_.longestReach_) : blockEnd;
  if (hs_scan_stream(stream_, reinterpret_cast<const char*>(b.data + (off_ - b.start)),
                     static_cast<unsigned>(feedEnd - off_), 0, scanner_.matcher_->scratch, OnMatch, this) != HS_SUCCESS)
    throw std::runtime_error("pattern matching failed");
  std::sort(candidates_.begin(), candidates_.end());
  for (const auto& c : candidates_) attempt(c.start, c.pattern);
}

bool Scanner::Pass::tryBlockStarts(ByteSource::Block b, uint64_t blockEnd) {
  const uint64_t bs = blockSize_;
  for (uint64_t p = (off_ + bs - 1) / bs * bs; p < blockEnd; p += bs) {
    if (p < skipUntil_) {
      p = (skipUntil_ + bs - 1) / bs * bs - bs;
      continue;
    }
    if (p >= handOver_ && handedOverAt(p)) return false;
    // Another read inside a check may have moved the cache; fetch again.
    if (p < b.start || p >= b.start + b.valid || b.data == nullptr) b = source_.block(p);
    const uint8_t* here = b.data + (p - b.start);
    uint64_t room = b.start + b.valid - p;
    // A check may read far ahead and reuse the block in hand for other
    // bytes: after one, the block holding p is fetched again.
    auto tryAt = [&](const Probe& probe) {
      attempt(p, probe.pattern);
      b = source_.block(p);
      here = b.data + (p - b.start);
      room = b.start + b.valid - p;
    };
    // Rule a pattern out from the block in hand before asking the format.
    for (const Probe& probe : scanner_.byFirstByte_[*here])
      if (scanner_.plausible(probe, here, room)) tryAt(probe);
    for (const Probe& probe : scanner_.atOffset_)
      if (scanner_.plausible(probe, here, room)) tryAt(probe);
  }
  return true;
}

void Scanner::Pass::run() {
  if (rq_.start >= end_ || scanner_.patterns_.empty()) return;
  if (rq_.byteByByte) openStream();
  splitOff();
  source_.onRead = reportWhileWaiting_;
  while (off_ < end_) {
    if (rq_.stop && rq_.stop->load(std::memory_order_relaxed)) return;
    if (!stepOverClaims()) return;
    // A candidate starts at most a signature's reach before the block in hand.
    source_.release(off_ - std::min<uint64_t>(off_, scanner_.longestReach_));
    const ByteSource::Block b = source_.block(off_);
    if (b.data == nullptr || off_ >= b.start + b.valid) return;  // the device ended early
    const uint64_t blockEnd = std::min<uint64_t>(b.start + b.valid, end_);
    if (rq_.byteByByte)
      searchBytes(b, blockEnd);
    else if (!tryBlockStarts(b, blockEnd))
      return;
    off_ = blockEnd;
    reportProgress();
  }
}

void Scanner::scan(ByteSource& source, const ScanRequest& rq, ScanListener& listener) {
  Pass(*this, source, rq, listener).run();
}

}  // namespace delvescan
