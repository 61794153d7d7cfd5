#include "tools/sigsmith/Learner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "tools/common/SourceFile.h"

namespace learn {

std::optional<Example> ReadExample(const std::string& path, uint64_t boundBytes) {
  std::string why;
  toolio::Source source = toolio::OpenSource(path, &why);
  if (source.fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{source.fd};
  // An example without bytes has nothing in common with the others.
  if (!source.size || *source.size == 0) return std::nullopt;
  Example e;
  e.size = *source.size;
  const uint64_t keep = e.size <= boundBytes ? e.size : std::min<uint64_t>(e.size, kHeadBytes);
  e.bytes.resize(keep);
  for (size_t done = 0; done < keep;) {
    ssize_t n = ::pread(source.fd, e.bytes.data() + done, keep - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return e;
}

namespace {

size_t distinctBytes(const std::vector<uint8_t>& bytes) {
  std::array<bool, 256> seen{};
  size_t n = 0;
  for (uint8_t b : bytes)
    if (!seen[b]) seen[b] = true, ++n;
  return n;
}

}  // namespace

std::vector<sig::StartIdentifier> LearnStarts(const std::vector<Example>& examples) {
  if (examples.empty()) return {};
  size_t head = kHeadBytes;
  for (const auto& e : examples) head = std::min(head, e.bytes.size());

  std::vector<sig::StartIdentifier> runs;
  for (size_t o = 0; o < head;) {
    auto common = [&](size_t at) {
      for (const auto& e : examples)
        if (e.bytes[at] != examples[0].bytes[at]) return false;
      return true;
    };
    if (!common(o)) {
      ++o;
      continue;
    }
    size_t end = o;
    while (end < head && common(end)) ++end;
    if (end - o >= 2) {
      size_t take = std::min(end - o, kMaxIdentifierBytes);
      runs.push_back({static_cast<int32_t>(o), {examples[0].bytes.begin() + o, examples[0].bytes.begin() + o + take}});
    }
    o = end;
  }

  std::vector<sig::StartIdentifier> varied;
  for (auto& r : runs)
    if (distinctBytes(r.bytes) > 1) varied.push_back(r);
  std::vector<sig::StartIdentifier>& pool = varied.empty() ? runs : varied;
  if (pool.size() <= kMaxStarts) return pool;

  // The first run, then the most distinctive of the others, in offset order.
  std::vector<sig::StartIdentifier> rest(pool.begin() + 1, pool.end());
  std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
    size_t da = distinctBytes(a.bytes), db = distinctBytes(b.bytes);
    return da != db ? da > db : a.bytes.size() > b.bytes.size();
  });
  std::vector<sig::StartIdentifier> chosen = {pool.front()};
  chosen.insert(chosen.end(), rest.begin(), rest.begin() + (kMaxStarts - 1));
  std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  return chosen;
}

std::optional<sig::EndIdentifier> LearnEnd(const std::vector<Example>& examples,
                                           const std::vector<sig::StartIdentifier>& starts, uint64_t boundBytes) {
  if (examples.empty()) return std::nullopt;
  for (const auto& e : examples)
    if (e.size > boundBytes || e.bytes.size() != e.size) return std::nullopt;  // its end lies past the search
  const uint64_t from = sig::EndSearchFrom(starts);
  const std::vector<uint8_t>& first = examples[0].bytes;
  // The byte `back` places before (end - extra), the same in every example
  // while back < shared.
  auto tail = [&](size_t extra, size_t back) { return first[first.size() - extra - 1 - back]; };

  // Every extra offers the markers made of the last bytes before (end - extra)
  // that all examples share. A marker holds when no example has it earlier
  // (at or after `from`); a longer marker is found earlier only where a
  // shorter one is, so each extra needs one length: one past the longest
  // shared tail that some example holds earlier.
  struct Offer {
    size_t shared = 0;    // bytes every example has in common there
    size_t shortest = 0;  // the shortest marker of two byte values at least, 0 if none
    size_t blocked = 0;   // the longest such tail found earlier in an example (shortest - 1 at least)
  };
  std::vector<Offer> offers;
  for (size_t extra = 0; extra <= kMaxExtra; ++extra) {
    size_t common = kMaxEndMarker;
    bool fits = true;
    for (const auto& e : examples) {
      if (e.size < extra + from)
        fits = false;
      else
        common = std::min<size_t>(common, e.size - extra - from);
    }
    if (!fits) break;  // this and every later extra would reach into an example's header
    Offer o;
    while (o.shared < common) {
      const uint8_t b = tail(extra, o.shared);
      if (!std::all_of(examples.begin(), examples.end(),
                       [&](const Example& e) { return e.bytes[e.bytes.size() - extra - 1 - o.shared] == b; }))
        break;
      ++o.shared;
    }
    for (size_t length = 2; length <= o.shared && !o.shortest; ++length)
      if (tail(extra, length - 1) != tail(extra, 0)) o.shortest = length;
    o.blocked = o.shortest ? o.shortest - 1 : 0;
    offers.push_back(o);
  }

  // One pass over each example finds every earlier copy of every extra's
  // tail: each marker ends in a known pair of bytes, listed by that pair.
  std::vector<int> byPair(1 << 16, -1), nextWithPair(offers.size(), -1);
  for (size_t x = offers.size(); x-- > 0;) {
    if (!offers[x].shortest) continue;
    const unsigned pair = unsigned{tail(x, 1)} << 8 | tail(x, 0);
    nextWithPair[x] = byPair[pair];
    byPair[pair] = static_cast<int>(x);
  }
  for (const auto& e : examples) {
    const uint8_t* p = e.bytes.data();
    const size_t size = e.bytes.size();
    for (size_t j = from + 2; j < size; ++j) {
      for (int x = byPair[unsigned{p[j - 2]} << 8 | p[j - 1]]; x >= 0; x = nextWithPair[x]) {
        Offer& o = offers[x];
        // Only copies that end before the marker's own place count, and only
        // when they are longer than any seen so far.
        const size_t want = o.blocked + 1;
        if (o.blocked >= o.shared || j >= size - x || j - from < want) continue;
        const uint8_t* mark = &first[first.size() - x - want];
        if (std::memcmp(p + j - want, mark, want) != 0) continue;
        size_t k = want;
        while (k < o.shared && k < j - from && p[j - 1 - k] == tail(x, k)) ++k;
        o.blocked = k;
      }
    }
  }

  for (size_t x = 0; x < offers.size(); ++x) {
    const Offer& o = offers[x];
    const size_t length = o.blocked + 1;
    if (!o.shortest || length > o.shared) continue;
    return sig::EndIdentifier{
        static_cast<int32_t>(x),
        {first.end() - static_cast<ptrdiff_t>(x + length), first.end() - static_cast<ptrdiff_t>(x)}};
  }
  return std::nullopt;
}

}  // namespace learn
