// Writes a starting corpus for Gleanwell's prompt loop into the folder given:
// whole dialogues as a salvage answers them, and a few that go astray. Paths
// name the fuzz target's own files, "=" their identity (GleanwellFuzzer.cpp).
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_gleanwell_seeds <folder>\n");
    return 2;
  }
  const struct {
    const char* name;
    const char* answers;
  } seeds[] = {
      {"two-files", "1\n/source\n512\n=:/out0\n0,4096\n2\n512\n=:/out1\n4096,2048\n0\n"},
      {"new-source-each-time", "1\n/source\n4096\n=:/out0\n100,50\n1\n/source\n0\n=:/out1\n8000,1000\n0\n"},
      {"past-the-end", "1\n/source\n512\n=:/out0\n8000,100000\n2\n512\n=:/out1\n18446744073709551615,1\n0\n"},
      {"refused-outputs",
       "1\n/source\n512\n/out0\n0,10\n2\n512\n1:2:3:/out1\n0,10\n2\n512\n=:/folder\n0,10\n"
       "2\n512\n=:/source\n0,10\n2\n512\nout2\n0,10\n0\n"},
      {"bad-answers", "2\n\r\n9\n1\n/source\n-1\n=:/out0\n5\n1\n/source\n512\n=:/out0\n1,2,3\n0\n"},
      {"missing-source", "1\n/missing\n512\n=:/out0\n0,10\n"},
      {"folder-source", "1\n/folder\n512\n=:/out0\n0,10\n"},
  };
  for (const auto& seed : seeds)
    std::ofstream(std::string(argv[1]) + "/" + seed.name, std::ios::binary) << seed.answers;
  return 0;
}
