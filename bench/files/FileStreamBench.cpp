// How the byte stream copes with the application's access patterns: results
// files written and read as thousands of small key/value records, and large
// sequential reads of a file or device. Each figure is compared with the
// same work done by plain system calls, one per piece.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/BinaryStream.h"
#include "tests/support/TempFolder.h"

namespace {

// The folder is a function-local static, so it is created on the first call and shared by every
// benchmark in the process. Files written by one benchmark are therefore still there for a later
// one.
std::string scratchFile(const char* name) {
  static const testsupport::TempFolder folder("lq-bench");
  return folder / name;
}

// Lays out one record as key length, key, value length, value, with both lengths as 4 big-endian
// bytes. For "array_extension" and "jpg" that is 4 + 15 + 4 + 3 = 26 bytes, starting 00 00 00 0F.
// Both readers below depend on this layout.
std::string record(const std::string& key, const std::string& value) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  return be32(static_cast<uint32_t>(key.size())) + key + be32(static_cast<uint32_t>(value.size())) + value;
}

// One found file of a saved scan: five records.
const std::string kFoundFile = record("array_extension", "jpg") + record("array_type", "JPEG Image") +
                               record("array_start", std::string(8, '\1')) +
                               record("array_length", std::string(8, '\2')) + record("array_source", "/dev/rsdb1");
// The five records above come to 139 bytes, so one pass handles 13.9 MB in 500,000 records.
constexpr int kFoundFiles = 100000;

void WriteRecords_Stream(benchmark::State& state) {
  std::string path = scratchFile("records-stream.dat");
  for (auto _ : state) {
    auto out = BinaryStream::Create(FolderItem(String::FromBytes(path)));
    for (int i = 0; i < kFoundFiles; ++i) out->Write(String::FromBytes(kFoundFile));
    // Errors are looked at once per pass, after the loop, so the check adds nothing to the cost of
    // each write.
    if (out->LastErrorCode() != 0) state.SkipWithError("write failed");
    out->Close();
  }
  state.SetBytesProcessed(state.iterations() * kFoundFiles * static_cast<int64_t>(kFoundFile.size()));
  state.counters["found_files/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFoundFiles, benchmark::Counter::kIsRate);
}

// Makes one system call per found file, which is five records at a time, matching the single Write
// per found file in the stream version. O_TRUNC starts each pass from an empty file.
void WriteRecords_OneSyscallEach(benchmark::State& state) {
  std::string path = scratchFile("records-plain.dat");
  for (auto _ : state) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int i = 0; i < kFoundFiles; ++i)
      if (write(fd, kFoundFile.data(), kFoundFile.size()) < 0) state.SkipWithError("write failed");
    close(fd);
  }
  state.SetBytesProcessed(state.iterations() * kFoundFiles * static_cast<int64_t>(kFoundFile.size()));
  state.counters["found_files/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFoundFiles, benchmark::Counter::kIsRate);
}

// The results import reads every field at its own position: 4-byte lengths,
// then the key, then the value.
void ReadRecords_Stream(benchmark::State& state) {
  std::string path = scratchFile("records-read.dat");
  {
    // The input is prepared outside the timed loop, and the block drops the writer before the
    // first reader opens the file.
    auto out = BinaryStream::Create(FolderItem(String::FromBytes(path)));
    for (int i = 0; i < kFoundFiles; ++i) out->Write(String::FromBytes(kFoundFile));
  }
  // Runs on across all passes without a reset, since the rate at the end divides the total by the
  // total time.
  int64_t fields = 0;
  for (auto _ : state) {
    auto in = BinaryStream::Open(FolderItem(String::FromBytes(path)));
    int64_t position = 0;
    while (!in->EndOfFile()) {
      // The reads alone would already leave the stream here; the explicit move for every record
      // copies what the import does and is part of the cost being measured.
      in->SetPosition(position);
      String k = in->Read(4);
      uint32_t keyLength = (uint32_t(k.at(0)) << 24) | (uint32_t(k.at(1)) << 16) | (uint32_t(k.at(2)) << 8) | k.at(3);
      String key = in->Read(keyLength);
      String v = in->Read(4);
      uint32_t valueLength = (uint32_t(v.at(0)) << 24) | (uint32_t(v.at(1)) << 16) | (uint32_t(v.at(2)) << 8) | v.at(3);
      String value = in->Read(valueLength);
      // The 8 stands for the two length fields: a 15-byte key with a 3-byte value moves the
      // position on by 26, to the next record's key length.
      position += 8 + keyLength + valueLength;
      benchmark::DoNotOptimize(value);
      ++fields;
    }
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(fields), benchmark::Counter::kIsRate);
}

void ReadRecords_OneSyscallEach(benchmark::State& state) {
  // This is the file ReadRecords_Stream writes, so that benchmark has to run earlier in the same
  // process.
  std::string path = scratchFile("records-read.dat");
  int64_t fields = 0;
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    off_t position = 0;
    // Seeking to the end is only a way to learn the length. The file offset need not be put back,
    // because pread takes its own offset and leaves the file's alone.
    off_t length = lseek(fd, 0, SEEK_END);
    // Has to hold the longest key or value in kFoundFile, now 15 bytes; enlarge it if a longer
    // field is added there.
    char buffer[64];
    while (position < length) {
      unsigned char k[4], v[4];
      if (pread(fd, k, 4, position) != 4) break;
      // The casts to unsigned come before the shifts, so a top byte of 128 or more cannot run into
      // the sign bit of an int.
      uint32_t keyLength = (uint32_t(k[0]) << 24) | (uint32_t(k[1]) << 16) | (uint32_t(k[2]) << 8) | k[3];
      if (pread(fd, buffer, keyLength, position + 4) < 0) break;
      if (pread(fd, v, 4, position + 4 + keyLength) != 4) break;
      uint32_t valueLength = (uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | v[3];
      if (pread(fd, buffer, valueLength, position + 8 + keyLength) < 0) break;
      position += 8 + keyLength + valueLength;
      ++fields;
    }
    close(fd);
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(fields), benchmark::Counter::kIsRate);
}

// Large sequential reads (the file report, a preview source): chunk size as argument.
void ReadLarge_Stream(benchmark::State& state) {
  std::string path = scratchFile("large.bin");
  const int64_t size = 256LL * 1024 * 1024;
  // The library may call this function several times, for each chunk size and while it settles the
  // iteration count. The 256 MiB file is written once and then reused.
  if (!std::filesystem::exists(path)) {
    auto out = BinaryStream::Create(FolderItem(String::FromBytes(path)));
    std::string block(1 << 20, 'z');
    for (int64_t done = 0; done < size; done += block.size()) out->Write(String::FromBytes(block));
  }
  for (auto _ : state) {
    auto in = BinaryStream::Open(FolderItem(String::FromBytes(path)));
    while (!in->EndOfFile()) benchmark::DoNotOptimize(in->Read(state.range(0)));
  }
  state.SetBytesProcessed(state.iterations() * size);
}

}  // namespace

BENCHMARK(WriteRecords_Stream)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRecords_OneSyscallEach)->Unit(benchmark::kMillisecond);
// Keep this ahead of the plain version, which reads the file made here; benchmarks run in the
// order they are registered.
BENCHMARK(ReadRecords_Stream)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecords_OneSyscallEach)->Unit(benchmark::kMillisecond);
// A pass takes 65,536 reads at 4096 bytes and 256 reads at 1 MiB, so the two figures separate the
// cost per call from the cost per byte.
BENCHMARK(ReadLarge_Stream)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
