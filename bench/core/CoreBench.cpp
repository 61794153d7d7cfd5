// Figures for the shared device list and the string routines. The device list
// holds a few hundred records of a few hundred keys each, and each rebuild
// merges every record into it again; keyed look-ups are compared with the plain
// walk over the keys that a bag without an index would do.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/StringRoutines.h"
#include "core/TypeValueArray.h"

namespace {

std::string KeyName(int i) { return "IOPropertyKey" + std::to_string(i); }

std::shared_ptr<gTypeValueClass> Record(const std::string& name, int keys) {
  auto bag = std::make_shared<gTypeValueClass>(String(name));
  for (int i = 0; i < keys; ++i) bag->SetProperty(KeyName(i), std::to_string(i));
  return bag;
}

// The walk an unindexed bag does: first equal key, ignoring case.
const String* LinearLookup(const std::vector<String>& keys, const std::vector<String>& values, const String& key) {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &values[i];
  return nullptr;
}

void BM_GetProperty(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  auto bag = Record("disk0", keys);
  std::vector<String> probes;
  for (int i = 0; i < keys; ++i) probes.push_back(String(KeyName(i)).upper());
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bag->GetProperty(probes[n++ % probes.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetProperty)->Arg(10)->Arg(100)->Arg(300)->Arg(1000);

void BM_LinearLookupBaseline(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::vector<String> names, values, probes;
  for (int i = 0; i < keys; ++i) {
    names.push_back(KeyName(i));
    values.push_back(std::to_string(i));
    probes.push_back(String(KeyName(i)).upper());
  }
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(LinearLookup(names, values, probes[n++ % probes.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearLookupBaseline)->Arg(10)->Arg(100)->Arg(300)->Arg(1000);

// Filling one record of N keys from nothing.
void BM_FillRecord(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Record("disk0", keys));
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_FillRecord)->Arg(100)->Arg(300);

// One rebuild of a device list of `devices` records with 300 keys: every
// record merged into the listed one of its name.
void BM_DeviceListRebuild(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  gTypeValueArray list;
  std::vector<std::shared_ptr<gTypeValueClass>> fresh;
  for (int d = 0; d < devices; ++d) {
    list.AddItem(Record("disk" + std::to_string(d), 300));
    fresh.push_back(Record("DISK" + std::to_string(d), 300));
  }
  for (auto _ : state)
    for (auto& record : fresh) list.AddItem(record);
  state.SetItemsProcessed(state.iterations() * devices);
}
BENCHMARK(BM_DeviceListRebuild)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_GetItem(benchmark::State& state) {
  const int devices = static_cast<int>(state.range(0));
  gTypeValueArray list;
  for (int d = 0; d < devices; ++d) list.AddItem(Record("disk" + std::to_string(d) + "s1", 1));
  std::vector<String> probes;
  for (int d = 0; d < devices; ++d) probes.push_back(String("DISK" + std::to_string(d) + "S1"));
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(list.GetItem(probes[n++ % probes.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetItem)->Arg(30)->Arg(300);

void BM_SerialiseRecord(benchmark::State& state) {
  auto bag = Record("disk0s2", 300);
  gTypeValueClass copy;
  for (auto _ : state) copy.GetPrefs(bag->SetPrefs());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerialiseRecord);

void BM_EscapeChars(benchmark::State& state) {
  const String path("/Volumes/Untitled Disk/Recovered Files/Salvage 2026-12-17/jpg/");
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::Str_EscapeChars(path));
  state.SetBytesProcessed(state.iterations() * path.len());
}
BENCHMARK(BM_EscapeChars);

void BM_FormatByteCount(benchmark::State& state) {
  double value = 250059350016.0;
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::Str_FormatByteCount(value));
}
BENCHMARK(BM_FormatByteCount);

void BM_NumExact(benchmark::State& state) {
  uint64_t value = 250059350016ull;
  for (auto _ : state) benchmark::DoNotOptimize(gKestrelmoorGlobals1::Str_Num(value++));
}
BENCHMARK(BM_NumExact);

}  // namespace

BENCHMARK_MAIN();
