#include "tools/voidchart/FreeMap.h"

#include <cstdio>

#include "tools/common/LineIO.h"

void ForEachFreeRun(const FreeMap& map, const std::function<void(const SectorRun&)>& visit) {
  const uint64_t perBlock = map.blockSize / 512;
  SectorRun run;
  map.walkFree([&](uint64_t block, uint64_t count) {
    if (count == 0) return;
    const uint64_t start = map.firstSector + block * perBlock, length = count * perBlock;
    if (run.length > 0 && run.start + run.length == start) {
      run.length += length;
      return;
    }
    if (run.length > 0) visit(run);
    run = {start, length};
  });
  if (run.length > 0) visit(run);
}

namespace {

// The run fields are fixed-width: twenty decimal digits, zero-padded.
std::string Digits20(uint64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%020llu", static_cast<unsigned long long>(value));
  return buf;
}

// Pieces of one long line, written out whenever enough has gathered.
class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) { buffer_.reserve(kPiece + 64); }
  void add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= kPiece) flush();
  }
  bool end() {
    buffer_ += '\n';
    flush();
    return ok_;
  }

 private:
  void flush() {
    ok_ = ok_ && toolio::WriteAll(buffer_, fd_);
    buffer_.clear();
  }
  static constexpr size_t kPiece = 64 * 1024;
  int fd_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace

bool WriteMapLines(const FreeMap& map, int fd) {
  uint64_t count = 0;
  ForEachFreeRun(map, [&](const SectorRun&) { ++count; });
  if (!toolio::WriteLine("VDB,embedded_start," + std::to_string(map.embeddedStart), fd) ||
      !toolio::WriteLine("VDB,blockSize," + std::to_string(map.blockSize), fd) ||
      !toolio::WriteLine("VDB,totalBlocks," + std::to_string(map.totalBlocks), fd))
    return false;

  LineWriter line(fd);
  line.add("VDB,Blankspace" + Digits20(count));
  uint64_t end = 0;  // of the last record written
  auto record = [&](const SectorRun& run) {
    line.add(Digits20(run.start) + Digits20(run.length));
    end = run.start + run.length;
  };
  // A volume in use can change between the two walks, yet the line must hold
  // exactly the runs it announced: runs past the count are folded into the
  // last record (the scan then covers more, never less), and runs that are
  // gone leave empty records.
  uint64_t written = 0;
  SectorRun last;
  try {
    ForEachFreeRun(map, [&](const SectorRun& run) {
      if (written + 1 < count) {
        record(run);
        ++written;
      } else if (last.length == 0) {
        last = run;
      } else {
        last.length = run.start + run.length - last.start;
      }
    });
  } catch (...) {
    line.end();  // the error's line must not run on from the map's
    throw;
  }
  if (written < count && last.length > 0) {
    record(last);
    ++written;
  }
  for (; written < count; ++written) record({end, 0});
  return line.end();
}
