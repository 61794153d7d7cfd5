#include "tools/sigsmith/Learner.h"

#include <algorithm>
#include <array>
#include <cerrno>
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

  for (size_t extra = 0; extra <= kMaxExtra; ++extra) {
    // How many bytes before (end - extra) all examples share.
    size_t common = kMaxEndMarker;
    for (const auto& e : examples) {
      if (e.size < extra + from) return std::nullopt;
      common = std::min<size_t>(common, e.size - extra - from);
    }
    const auto& first = examples[0].bytes;
    size_t shared = 0;
    while (shared < common) {
      uint8_t b = first[first.size() - extra - 1 - shared];
      bool same = std::all_of(examples.begin(), examples.end(),
                              [&](const Example& e) { return e.bytes[e.bytes.size() - extra - 1 - shared] == b; });
      if (!same) break;
      ++shared;
    }
    for (size_t length = 2; length <= shared; ++length) {
      sig::EndIdentifier id{
          static_cast<int32_t>(extra),
          {first.end() - static_cast<ptrdiff_t>(extra + length), first.end() - static_cast<ptrdiff_t>(extra)}};
      if (distinctBytes(id.bytes) < 2) continue;
      bool exact = std::all_of(examples.begin(), examples.end(), [&](const Example& e) {
        return sig::FindEnd({id}, e.bytes, from, boundBytes) == e.size;
      });
      if (exact) return id;
    }
  }
  return std::nullopt;
}

}  // namespace learn
