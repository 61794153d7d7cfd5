// The scanner on a failing disk (the FUSE failing disk of the tests), on the
// disk's file and through a read-only loop device over it:
//   - failed reads per bad sector, for isolated bad sectors anywhere in a
//     block (failed reads costing 20 ms, as on a failing disk, and nothing)
//     and for runs of 64 (a failed read costs seconds on a real disk);
//   - the time of a scan with 1 % of the sectors bad in scattered runs against
//     the clean disk, with failed reads that cost nothing and with 20 ms each.
//     A request to the test disk is never free (each goes through FUSE), so
//     its own cost per request is measured too, and the scan's time is also
//     given less that cost for the requests it made beyond the clean scan's.
// bench_failing_disk [work folder] [MiB]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "tests/support/ToolProcess.h"
#include "tests/support/failing_disk/FailingDisk.h"
#include "tools/delvescan/samples/Samples.h"

namespace {

using testsupport::FailingDisk;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kSector = 512;
constexpr uint64_t kBlock = 1 << 20;

struct Run {
  double seconds = 0;
  uint64_t badBlocks = 0;
  uint64_t failedReads = 0;
  uint64_t reads = 0;
  std::string fatal;
};

std::string Tool() { return std::string(LQ_RESOURCES_DIR) + "/Delvescan"; }

Run Scan(const FailingDisk& disk, const std::string& device, uint64_t size) {
  disk.command("reset");
  Run r;
  tooltest::Session tool(Tool());
  tool.next();
  std::string n = std::to_string(size);
  tool.sendLine("-v -o 0 -l " + n + " -t " + n + " -b 512 -x 00010 -e disk  -a " + LQ_RESOURCES_DIR + "/Delvelist//");
  tool.next();
  auto t0 = Clock::now();
  tool.sendLine("-d " + device + "//");
  for (const auto& l : tool.until("Delvemark,prompt:", 3600000)) {
    auto f = base::Split(l, ',');
    if (f.size() == 3 && f[1] == "BadBlock") r.badBlocks = base::ParseU64(f[2]).value_or(0);
    if (l.rfind("FATALDISKERROR:", 0) == 0) r.fatal = l;
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  tool.sendLine("q");
  tool.next();
  r.failedReads = disk.counts().failed;
  r.reads = disk.counts().reads;
  return r;
}

std::string List(const std::set<uint64_t>& sectors) {
  std::string out;
  for (uint64_t s : sectors) out += (out.empty() ? "" : ",") + std::to_string(s);
  return out;
}

struct Device {
  std::unique_ptr<FailingDisk> disk;
  std::string loop;
  std::string path;
  ~Device() {
    if (!loop.empty()) tooltest::Sh("losetup -d " + loop);
  }
};

// Mounts the failing disk and picks the file or a loop device over it.
bool Open(Device& d, const std::string& image, const std::vector<std::string>& options, bool viaLoop) {
  d.disk = std::make_unique<FailingDisk>(image, options);
  if (!d.disk->mounted()) {
    std::printf("  (skipped: %s)\n", d.disk->error().c_str());
    return false;
  }
  d.path = d.disk->path();
  if (viaLoop) {
    const std::string attached = tooltest::Sh("losetup -r --direct-io=on -f --show '" + d.path + "' 2>/dev/null");
    d.loop = std::string(base::Trim(attached));
    if (d.loop.empty()) {
      std::printf("  (skipped: no read-only loop device)\n");
      return false;
    }
    d.path = d.loop;
  }
  return true;
}

// Seconds per request the test disk itself takes for one-sector reads at
// these sectors, read around the page cache as the scanner reads them.
double SecondsPerRequest(const Device& d, const std::vector<uint64_t>& sectors) {
  const int fd = ::open(d.path.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0 || sectors.empty()) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  alignas(4096) static unsigned char buffer[4096];
  d.disk->command("reset");
  const auto t0 = Clock::now();
  for (uint64_t s : sectors) (void)!::pread(fd, buffer, kSector, static_cast<off_t>(s * kSector));
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ::close(fd);
  const uint64_t served = d.disk->counts().reads;
  return served ? seconds / served : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string work = argc > 1 ? argv[1] : "/tmp";
  const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64;
  const uint64_t size = mib << 20;
  const uint64_t sectors = size / kSector;
  const std::string image = work + "/lq-failing-disk-bench.img";
  {
    delvescan::samples::ImageBuilder b(image, 41);
    b.noise(size);
  }
  std::mt19937_64 rng(7);

  // One isolated bad sector in each of 16 blocks: at the block's start, its
  // end, its middle and anywhere.
  std::set<uint64_t> isolated;
  const uint64_t perBlock = kBlock / kSector;
  for (uint64_t i = 0; i < 16 && (2 * i + 1) * perBlock < sectors; ++i) {
    uint64_t block = (2 * i + 1) * perBlock;
    uint64_t at = i % 4 == 0 ? 0 : i % 4 == 1 ? perBlock - 1 : i % 4 == 2 ? perBlock / 2 : rng() % perBlock;
    isolated.insert(block + at);
  }
  // Eight runs of 64, some across a block boundary.
  std::set<uint64_t> runs64;
  for (uint64_t i = 0; i < 8 && (4 * i + 3) * perBlock < sectors; ++i) {
    uint64_t first = (4 * i + 2) * perBlock + (i % 2 ? perBlock - 32 : rng() % (perBlock - 64));
    for (uint64_t s = 0; s < 64; ++s) runs64.insert(first + s);
  }
  // 1 % of the sectors in runs of 1 to 64 at random places.
  std::set<uint64_t> scattered;
  while (scattered.size() < sectors / 100) {
    uint64_t first = rng() % sectors, length = 1 + rng() % 64;
    for (uint64_t s = first; s < std::min(sectors, first + length) && scattered.size() < sectors / 100; ++s)
      scattered.insert(s);
  }
  std::printf("failing disk: %llu MiB of noise, scanned by Delvescan (fast scan, 512-byte blocks)\n",
              static_cast<unsigned long long>(mib));

  for (bool viaLoop : {false, true}) {
    std::printf("\n%s\n", viaLoop ? "through a read-only loop device (direct I/O to the file)" : "on the FUSE file");
    // A failed read that costs nothing is not worth saving: the scanner then
    // searches by halves, in fewer reads of which more fail. At 20 ms a
    // failed read costs what it does on a failing disk.
    for (unsigned delay : {20u, 0u}) {
      Device d;
      if (Open(d, image, {"--bad=" + List(isolated), "--fail-delay-ms=" + std::to_string(delay)}, viaLoop)) {
        Run r = Scan(*d.disk, d.path, size);
        std::printf(
            "  isolated bad sectors, %u ms per failed read: %zu, counted %llu, failed reads %llu = %.2f per bad "
            "sector%s, reads %llu\n",
            delay, isolated.size(), static_cast<unsigned long long>(r.badBlocks),
            static_cast<unsigned long long>(r.failedReads), double(r.failedReads) / isolated.size(),
            delay ? " (target <= 2)" : "", static_cast<unsigned long long>(r.reads));
      }
    }
    {
      Device d;
      if (Open(d, image, {"--bad=" + List(runs64)}, viaLoop)) {
        Run r = Scan(*d.disk, d.path, size);
        std::printf(
            "  runs of 64: %zu sectors, counted %llu, failed reads %llu = %.2f per bad sector (target <= 1.2)\n",
            runs64.size(), static_cast<unsigned long long>(r.badBlocks), static_cast<unsigned long long>(r.failedReads),
            double(r.failedReads) / runs64.size());
      }
    }
    double clean = 0;
    uint64_t cleanReads = 0;
    {
      Device d;
      if (Open(d, image, {}, viaLoop)) {
        Scan(*d.disk, d.path, size);  // warms the tool and the image file
        Run r = Scan(*d.disk, d.path, size);
        clean = r.seconds;
        cleanReads = r.reads;
        std::printf("  clean disk: %.2f s, reads %llu\n", clean, static_cast<unsigned long long>(r.reads));
      }
    }
    // LQ_BENCH_NO_DELAY=1 leaves out the slow run with 20 ms per failed read.
    const bool slowRun = !std::getenv("LQ_BENCH_NO_DELAY");
    for (unsigned delay : {0u, 20u}) {
      if (delay && !slowRun) continue;
      Device d;
      std::string bad = work + "/lq-failing-disk-bench.bad";
      if (FILE* f = std::fopen(bad.c_str(), "w")) {
        for (uint64_t s : scattered) std::fprintf(f, "%llu 1\n", static_cast<unsigned long long>(s));
        std::fclose(f);
      }
      if (Open(d, image, {"--bad-file=" + bad, "--fail-delay-ms=" + std::to_string(delay)}, viaLoop)) {
        Run r = Scan(*d.disk, d.path, size);
        double bound = delay == 0 ? 1.5 * clean : 2 * (r.failedReads * delay / 1000.0) + clean;
        std::printf(
            "  1 %% bad (%zu sectors in scattered runs), %u ms per failed read: %.2f s (%.2fx clean), counted "
            "%llu, failed reads %llu (%.2f per bad sector), reads %llu; bound %.2f s%s\n",
            scattered.size(), delay, r.seconds, clean > 0 ? r.seconds / clean : 0.0,
            static_cast<unsigned long long>(r.badBlocks), static_cast<unsigned long long>(r.failedReads),
            double(r.failedReads) / scattered.size(), static_cast<unsigned long long>(r.reads), bound,
            r.fatal.empty() ? "" : (" " + r.fatal).c_str());
        if (delay == 0) {
          // The disk's own cost of the requests beyond the clean scan's.
          std::vector<uint64_t> good, bad(scattered.begin(), scattered.end());
          while (good.size() < 2000)
            if (const uint64_t s = rng() % sectors; !scattered.count(s)) good.push_back(s);
          bad.resize(std::min<size_t>(bad.size(), 2000));
          const double perGood = SecondsPerRequest(d, good), perFailed = SecondsPerRequest(d, bad);
          const uint64_t extraGood = r.reads - r.failedReads > cleanReads ? r.reads - r.failedReads - cleanReads : 0;
          const double own = extraGood * perGood + r.failedReads * perFailed;
          std::printf(
              "  the test disk's own cost: %.0f us per one-sector read, %.0f us per failed read; the 1 %% bad scan "
              "less that cost for its %llu further reads and %llu failed ones: %.3f s (%.2fx clean)\n",
              perGood * 1e6, perFailed * 1e6, static_cast<unsigned long long>(extraGood),
              static_cast<unsigned long long>(r.failedReads), r.seconds - own,
              clean > 0 ? (r.seconds - own) / clean : 0.0);
        }
      }
      std::remove(bad.c_str());
    }
  }
  std::remove(image.c_str());
  return 0;
}
