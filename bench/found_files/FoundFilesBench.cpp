// A million found files into the record store: in ascending order (a scan of
// one device), in random order (several runs, an import of merged results),
// and with 100,000 repeats among them (a resumed scan finding files again).
// Prints the time of the inserts and the heap the store holds per record.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "scan/FoundFiles.h"

namespace {

constexpr size_t kRecords = 1'000'000;
constexpr size_t kRepeats = 100'000;

struct Arrival {
  uint64_t start;
  uint32_t type;
};

size_t HeapInUse() { return mallinfo2().uordblks; }

void Run(const char* name, const std::vector<Arrival>& arrivals) {
  // Types and extensions as a scan reports them; one source.
  static const String types[] = {"JPEG Image", "PNG Image", "PDF Document", "ZIP Archive",
                                 "MP3 Audio",  "GIF Image", "TIFF Image",   "SQLite Database"};
  static const String extensions[] = {"jpg", "png", "pdf", "zip", "mp3", "gif", "tif", "sqlite"};
  const String source = "/dev/loop0p1";
  const size_t heapBefore = HeapInUse();
  auto files = std::make_unique<FoundFiles>();
  const auto begin = std::chrono::steady_clock::now();
  size_t repeats = 0;
  for (const Arrival& a : arrivals)
    if (files->Add(extensions[a.type], types[a.type], a.start, 4096, source).outcome == FoundFiles::Outcome::Duplicate)
      ++repeats;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double perRecord = static_cast<double>(HeapInUse() - heapBefore) / static_cast<double>(files->Count());
  std::printf("%-34s %9zu records %7zu repeats  %6.3f s  %6.1f B/record\n", name, files->Count(), repeats, seconds,
              perRecord);
}

}  // namespace

int main() {
  std::mt19937_64 random(20240601);
  std::vector<Arrival> ascending(kRecords);
  for (size_t i = 0; i < kRecords; ++i) ascending[i] = {i * 4096, static_cast<uint32_t>(random() % 8)};

  std::vector<Arrival> shuffled = ascending;
  std::shuffle(shuffled.begin(), shuffled.end(), random);

  // 1,000,000 distinct files, then 100,000 of them again, all in random order.
  std::vector<Arrival> withRepeats = ascending;
  for (size_t i = 0; i < kRepeats; ++i) withRepeats.push_back(ascending[random() % kRecords]);
  std::shuffle(withRepeats.begin(), withRepeats.end(), random);

  std::printf("goal: at most 2 s and 300 B/record\n");
  Run("ascending", ascending);
  Run("random order", shuffled);
  Run("random order, 100,000 repeats", withRepeats);
  return 0;
}
