// Times the scanner's fast and byte-by-byte scans of a generated image that
// holds known files, next to `cat image > /dev/null` (the read limit) and to
// PhotoRec and foremost when they are installed, and counts how many of the
// planted files each one recovered intact.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/engine/Scanner.h"
#include "tools/delvescan/formats/BuiltInFormats.h"
#include "tools/delvescan/samples/Samples.h"

namespace fs = std::filesystem;
using namespace delvescan;

namespace {

// Mixes in one byte at a time, modulo 2^64. Passing an earlier result as h continues it, so
// hashing "a" and then "b" equals hashing "ab"; with n = 0 the result is h itself.
uint64_t Fnv(const char* p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 1099511628211ull;
  return h;
}

// With LQ_BENCH_COLD=1 every timed run starts from an empty page cache, so
// the figures are the disk's rather than memory's (needs root).
void MaybeDropCaches() {
  if (!std::getenv("LQ_BENCH_COLD")) return;
  ::sync();
  // The kernel drops only clean pages, hence the sync before this write.
  std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

// The caches are dropped before the clock starts, so that work is not part of the figure.
double Seconds(const std::function<void()>& work) {
  MaybeDropCaches();
  auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A planted file's place in the image and the hash of its bytes. The hash stays 0 until the
// finished image is read back.
struct Planted {
  samples::Planted where;
  uint64_t hash;
};

// Gathers what one scan reports. A repeated (start, length) pair is held once in `files` and
// `kinds`, while `reports` counts every call.
struct Collector : ScanListener {
  std::set<std::pair<uint64_t, uint64_t>> files;
  std::map<std::pair<uint64_t, uint64_t>, std::string> kinds;
  size_t reports = 0;
  uint64_t checksum = Fnv("", 0);  // of every found line, in the order found
  void found(const Found& f) override {
    files.insert({f.start, f.length});
    kinds[{f.start, f.length}] = f.label().id;
    ++reports;
    const std::string line = std::to_string(f.start) + "," + std::to_string(f.length) + "," + f.label().id + "," +
                             (f.estimated ? "estimated" : "exact") + "\n";
    // Chained from line to line, so the same finds in another order change the checksum too.
    checksum = Fnv(line.data(), line.size(), checksum);
  }
  void progress(uint64_t) override {}
};

// Planted files recovered byte for byte among the files below `dir`.
size_t IntactIn(const fs::path& dir, const std::vector<Planted>& planted, size_t* files) {
  // Counts rather than a set, since two planted files may have the same bytes.
  std::map<std::pair<uint64_t, uint64_t>, size_t> want;  // (size, hash) -> count planted
  for (const auto& p : planted) want[{p.where.length, p.hash}]++;
  std::map<std::pair<uint64_t, uint64_t>, size_t> got;
  *files = 0;
  // With the error code, a folder that cannot be opened gives an end iterator, so the result is
  // zero files instead of an exception.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    // Logs and reports written by the recovery tools themselves are not recovered files.
    if (name == "audit.txt" || name == "report.xml" || name == "photorec.log") continue;
    ++*files;
    uint64_t size = it->file_size();
    // Only a file whose size matches a planted one is read and hashed; the others still count as
    // written.
    bool plausible = false;
    for (const auto& [k, n] : want)
      if (k.first == size) plausible = true;
    if (!plausible) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    got[{size, Fnv(bytes.data(), bytes.size())}]++;
  }
  size_t intact = 0;
  for (const auto& [k, n] : want) {
    auto it = got.find(k);
    // Extra copies earn nothing: two planted and three recovered give 2, two planted and one
    // recovered give 1.
    if (it != got.end()) intact += std::min(n, it->second);
  }
  return intact;
}

}  // namespace

// Arguments: the work folder and the image size in MiB, 1024 by default. The order matters: build
// the image, hash the planted files, time cat as the baseline, then time the scanner and the other
// tools against it.
int main(int argc, char** argv) {
  fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "lq-delvescan-bench";
  const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  fs::create_directories(work);
  // LQ_BENCH_IMAGE=<file> times the scans of an image made before (by an
  // earlier build of this benchmark, kept with LQ_BENCH_KEEP=1) instead of a
  // new one, so two builds can be compared on the same bytes; planted files
  // are then unknown and not counted.
  const char* given = std::getenv("LQ_BENCH_IMAGE");
  const std::string image = given ? std::string(given) : (work / "image.bin").string();

  // The image: known files of every sample kind, three in four on a 512-byte
  // boundary, between stretches of random data and zeros.
  std::vector<Planted> planted;
  if (!given) {
    samples::ImageBuilder b(image, 2026);
    auto kinds = samples::Kinds();
    const uint64_t total = mib * MiB;
    // The 4 MiB margin leaves room for one more round, which asks for less than 916 KiB of file
    // and 256 KiB of gap, and for the final alignment. Without it, the subtraction that sizes the
    // last noise could wrap around.
    for (size_t i = 0; b.position() + 4 * MiB < total; ++i) {
      const std::string& kind = kinds[i % kinds.size()];
      // One file in four follows 1 to 511 bytes of noise. It can still land on a boundary by
      // chance, so the aligned count further down goes by the real start.
      if (i % 4 == 3)
        b.noise(1 + b.rng()() % 511);
      else
        b.align(512);
      size_t size = 16 * 1024 + b.rng()() % (900 * 1024);
      auto p = b.plant(kind, size);
      planted.push_back({p, 0});
      uint64_t gap = b.rng()() % (256 * 1024);
      if (i % 3 == 0)
        b.zeros(gap);
      else
        b.noise(gap);
    }
    b.align(MiB);
    b.noise(total - b.position());
  }
  {
    // The hashes come from the image itself, after the builder's scope has ended. With a given
    // image `planted` is empty and nothing is read.
    std::ifstream in(image, std::ios::binary);
    for (auto& p : planted) {
      std::string bytes(p.where.length, '\0');
      in.seekg(static_cast<std::streamoff>(p.where.start));
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      p.hash = Fnv(bytes.data(), bytes.size());
    }
  }
  size_t aligned = 0;
  for (const auto& p : planted) aligned += p.where.start % 512 == 0;
  // Held in GiB; the rates below multiply by 1024 to print MiB per second.
  const double gib = static_cast<double>(fs::file_size(image)) / GiB;
  std::printf("image: %s, %.2f GiB, %zu planted files (%zu on 512-byte boundaries, %zu off them)\n", image.c_str(), gib,
              planted.size(), aligned, planted.size() - aligned);
  std::printf(std::getenv("LQ_BENCH_COLD")
                  ? "every timed run starts with an empty page cache; times are wall-clock\n\n"
                  : "all reads come from the page cache (the image was just written); times are wall-clock\n\n");

  // LQ_BENCH_RUNS=n: cat and each scan n times, the fastest counted (a
  // shared machine's noise only ever adds time).
  const int runs = std::max(1, std::getenv("LQ_BENCH_RUNS") ? std::atoi(std::getenv("LQ_BENCH_RUNS")) : 1);
  double cat = Seconds([&] { std::system(("cat '" + image + "' > /dev/null").c_str()); });
  for (int run = 1; run < runs; ++run)
    cat = std::min(cat, Seconds([&] { std::system(("cat '" + image + "' > /dev/null").c_str()); }));
  std::printf("%-34s %8.2f s %8.0f MiB/s  ratio %5.2f\n", "cat image > /dev/null", cat, gib * 1024 / cat, 1.0);
  // cat may hand the file to /dev/null without copying it; dd copies every byte.
  double dd = Seconds([&] { std::system(("dd if='" + image + "' of=/dev/null bs=1M status=none").c_str()); });
  // Timed once whatever LQ_BENCH_RUNS says; like every ratio here it is relative to cat.
  std::printf("%-34s %8.2f s %8.0f MiB/s  ratio %5.2f\n", "dd bs=1M of=/dev/null", dd, gib * 1024 / dd, dd / cat);

  auto formats = BuiltInFormats();
  Scanner scanner(SelectTargets(formats, DefaultFormatList(formats), "11111"));
  for (bool slow : {false, true}) {
    Collector c;
    double t = 0;
    for (int run = 0; run < runs; ++run) {
      // The source and the collector are made anew for each run, outside the timed call. Opening
      // the image is therefore not timed, and the finds of several runs do not add up.
      DeviceSource src(image, 512);
      ScanRequest rq;
      rq.length = src.size();
      rq.byteByByte = slow;
      c = Collector();
      double once = Seconds([&] { scanner.scan(src, rq, c); });
      // The fastest time is kept, whereas the finds printed below are those of the last run.
      t = run == 0 ? once : std::min(t, once);
    }
    size_t intact = 0, eligible = 0;
    std::map<std::string, int> missed;
    for (const auto& p : planted) {
      // The fast scan is judged only on files at block starts: 1536 is 3 * 512 and counts, 1500 is
      // left out of both the eligible and the missed.
      if (!slow && p.where.start % 512 != 0) continue;
      ++eligible;
      // Start and length must both match, so a file found at the right place with another length
      // is a miss. No bytes are compared here, unlike for the other tools.
      bool got = c.files.count({p.where.start, p.where.length});
      intact += got;
      if (!got) missed[p.where.sample]++;
      if (!got && std::getenv("LQ_BENCH_VERBOSE"))
        std::printf("  missed %s at %llu, %llu bytes\n", p.where.sample.c_str(),
                    static_cast<unsigned long long>(p.where.start), static_cast<unsigned long long>(p.where.length));
    }
    std::printf(
        "%-34s %8.2f s %8.0f MiB/s  ratio %5.2f  intact %zu/%zu planted (%zu of those it can see), %zu reports\n",
        slow ? "Delvescan byte by byte" : "Delvescan fast (512-byte blocks)", t, gib * 1024 / t, t / cat, intact,
        planted.size(), eligible, c.reports);
    std::printf("%-34s found lines checksum %016llx (the same before and after a change that keeps them)\n", "",
                static_cast<unsigned long long>(c.checksum));
    // Whatever matches no planted pair is listed by kind, including a planted file reported with
    // the wrong length. With a given image that is every find.
    std::set<std::pair<uint64_t, uint64_t>> plantedAt;
    for (const auto& p : planted) plantedAt.insert({p.where.start, p.where.length});
    std::map<std::string, int> others;
    for (const auto& [where, kind] : c.kinds)
      if (!plantedAt.count(where)) others[kind]++;
    if (!others.empty()) {
      std::printf("%-34s other reports:", "");
      for (const auto& [k, n] : others) std::printf(" %s x%d", k.c_str(), n);
      std::printf("\n");
    }
    if (!missed.empty()) {
      std::printf("%-34s missed:", "");
      for (const auto& [k, n] : missed) std::printf(" %s x%d", k.c_str(), n);
      std::printf("\n");
    }
  }

  struct Other {
    const char* label;
    const char* program;
    std::string command;
  };
  // One output folder per command, so that the files of one run are not counted for another.
  const fs::path pr = work / "photorec", fm = work / "foremost", fmq = work / "foremost-q";
  const Other others[] = {
      {"PhotoRec (whole image, all formats)", "photorec",
       "photorec /log /d '" + (pr / "recup").string() + "' /cmd '" + image +
           "' partition_none,fileopt,everything,enable,search > /dev/null 2>&1"},
      {"foremost (every byte, all types)", "foremost",
       "foremost -Q -t all -i '" + image + "' -o '" + fm.string() + "' > /dev/null 2>&1"},
      {"foremost -q (512-byte blocks)", "foremost",
       "foremost -Q -q -t all -i '" + image + "' -o '" + fmq.string() + "' > /dev/null 2>&1"},
  };
  for (const auto& o : others) {
    // The shell's "command -v" fails when the program is not on the path; that tool is then
    // skipped.
    if (std::system((std::string("command -v ") + o.program + " > /dev/null 2>&1").c_str()) != 0) {
      std::printf("%-34s not installed (apt-get install %s)\n", o.label,
                  std::string(o.program) == "photorec" ? "testdisk" : o.program);
      continue;
    }
    // Earlier output goes first, as foremost refuses an output folder that is not empty. Only
    // PhotoRec's folder is made again, because foremost creates its own.
    fs::remove_all(pr);
    fs::remove_all(fm);
    fs::remove_all(fmq);
    fs::create_directories(pr);
    double t = Seconds([&] { std::system(o.command.c_str()); });
    size_t files = 0;
    // The label selects the folder: a leading "PhotoRec" means `pr`, a "-q" anywhere means `fmq`,
    // anything else `fm`. Changing a label can therefore make the count look in the wrong place.
    size_t intact = IntactIn(std::string(o.label).rfind("PhotoRec", 0) == 0
                                 ? pr
                                 : (std::string(o.label).find("-q") != std::string::npos ? fmq : fm),
                             planted, &files);
    std::printf("%-34s %8.2f s %8.0f MiB/s  ratio %5.2f  intact %zu/%zu planted, %zu files written\n", o.label, t,
                gib * 1024 / t, t / cat, intact, planted.size(), files);
  }
  std::printf("\nratio: time / time of cat (1.00 is the read limit)\n");
  // With LQ_BENCH_KEEP set, a newly built image stays for later use through LQ_BENCH_IMAGE, along
  // with the output of the last tool that ran.
  if (!std::getenv("LQ_BENCH_KEEP")) fs::remove_all(work);
  return 0;
}
