// What a salvage moves per second, against cp of the same bytes: a 1 GiB
// source in the page cache copied into tmpfs (/dev/shm) by the extraction
// tool as the salvage drives it (its dialogue and its output naming, the
// files made before the tool gets them), as one file and as 1024 files of
// 1 MiB, and by cp of the same bytes as one file and as a folder of 1024
// files. Each figure is the best of three runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "salvage/ExtractionDialogue.h"
#include "salvage/SalvageOutput.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

namespace {

namespace fs = std::filesystem;
constexpr uint64_t kSourceBytes = 1ull << 30;
constexpr int kRuns = 3;

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(const std::function<void()>& run, const std::function<void()>& cleanUp) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    best = std::min(best, Seconds(run));
    cleanUp();
  }
  return best;
}

void MakeSource(const std::string& path) {
  std::vector<uint64_t> block((1 << 20) / 8);
  std::mt19937_64 random(42);
  FILE* out = std::fopen(path.c_str(), "wb");
  for (uint64_t written = 0; written < kSourceBytes; written += 1 << 20) {
    for (uint64_t& word : block) word = random();
    std::fwrite(block.data(), 1, 1 << 20, out);
  }
  std::fclose(out);
  // Read once, so every run finds it in the page cache.
  std::vector<char> buffer(1 << 20);
  const int in = ::open(path.c_str(), O_RDONLY);
  while (::read(in, buffer.data(), buffer.size()) > 0) {
  }
  ::close(in);
}

// The source cut into files of 1 MiB, in the page cache like the source.
void MakePieces(const std::string& source, const std::string& folder) {
  fs::create_directory(folder);
  std::vector<char> buffer(1 << 20);
  const int in = ::open(source.c_str(), O_RDONLY);
  for (int i = 0; ::read(in, buffer.data(), buffer.size()) == ssize_t(buffer.size()); ++i) {
    FILE* out = std::fopen((folder + "/piece" + std::to_string(i)).c_str(), "wb");
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    std::fclose(out);
  }
  ::close(in);
}

void Copy(const std::string& from, const std::string& to) {
  pid_t pid = 0;
  const char* argv[] = {"cp", "-r", "--reflink=never", from.c_str(), to.c_str(), nullptr};
  posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ);
  waitpid(pid, nullptr, 0);
}

// One salvage of the job into the folder, with the real tool.
bool Salvage(const SalvageJob& job, const std::string& folder) {
  String problem;
  int error = 0;
  auto held = HeldFolder::Open(String(folder), &error);
  if (!held) return false;
  auto output = SalvageOutput::Create(std::move(*held), QDateTime::currentDateTime(), &problem);
  if (!output) return false;
  uint64_t counter = 0;
  ExtractionDialogue dialogue(job, "4096", [&](const SalvageItem& item) { return output->MakeFile(item, counter); });
  tooltest::Session tool(tooltest::ToolPath("Gleanwell"), {}, tooltest::Session::Mode::Pipes, {"SUDO_UID="});
  while (dialogue.Busy()) {
    const auto line = tool.line(120000);
    const auto reply = dialogue.OnLine(line ? std::string_view(*line) : ExtractionDialogue::kQueueEnd);
    if (reply.answer) tool.sendLine(reply.answer->toStdString());
  }
  return dialogue.Ending() == ExtractionDialogue::End::Completed && dialogue.Salvaged() == job.size();
}

void Empty(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!std::getenv("LQ_RESOURCES_DIR")) setenv("LQ_RESOURCES_DIR", (fs::current_path() / "Resources").c_str(), 0);
  if (!fs::exists(tooltest::ToolPath("Gleanwell"))) {
    std::printf("Gleanwell not found: set LQ_RESOURCES_DIR or run from the build folder\n");
    return 1;
  }
  testsupport::TempFolder source("lq-bench-salvage-source");
  const std::string sourcePath = source / "source.img";
  MakeSource(sourcePath);
  const std::string piecesPath = source / "pieces";
  MakePieces(sourcePath, piecesPath);
  const std::string shm = "/dev/shm/lq-bench-salvage-" + std::to_string(::getpid());
  fs::create_directory(shm);

  const String sourceText(sourcePath);
  const SalvageJob whole{
      {.start = 0, .length = kSourceBytes, .source = sourceText, .type = "Data", .extension = "bin"}};
  SalvageJob pieces;
  for (uint64_t start = 0; start < kSourceBytes; start += 1 << 20)
    pieces.push_back({.start = start, .length = 1 << 20, .source = sourceText, .type = "Data", .extension = "bin"});

  bool ok = true;
  const double cp = Best([&] { Copy(sourcePath, shm + "/copy.bin"); }, [&] { Empty(shm); });
  const double cpMany = Best([&] { Copy(piecesPath, shm + "/pieces"); }, [&] { Empty(shm); });
  const double one = Best([&] { ok = Salvage(whole, shm) && ok; }, [&] { Empty(shm); });
  const double many = Best([&] { ok = Salvage(pieces, shm) && ok; }, [&] { Empty(shm); });
  fs::remove_all(shm);

  const double mib = double(kSourceBytes) / (1 << 20);
  std::printf("1 GiB from the page cache into tmpfs (best of %d)\n", kRuns);
  std::printf("  cp                          %8.0f MiB/s\n", mib / cp);
  std::printf("  salvage, one 1 GiB file     %8.0f MiB/s  %.2f x cp\n", mib / one, cp / one);
  std::printf("  cp -r, 1024 files of 1 MiB  %8.0f MiB/s\n", mib / cpMany);
  std::printf("  salvage, 1024 files of 1 MiB%8.0f MiB/s  %.2f x cp -r of the same files\n", mib / many, cpMany / many);
  if (!ok) std::printf("  (a salvage did not complete every file)\n");
  return ok ? 0 : 1;
}
