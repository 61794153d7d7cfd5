// How many processors this process may keep busy: its affinity, and its
// control group's processor quota where one is set.
#include "tools/common/Processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Both parsers are expected to divide quota by period, round down and never go below one: 150000
// over 100000 gives 1, and so does 50000 over 100000. No value means no usable limit.
TEST(Processors, QuotaTextsInWholeProcessors) {
  struct Case {
    const char* text;
    std::optional<unsigned> processors;
  };
  // The word "max", an empty text, a missing period, a quota that is no number and a period of
  // zero all give no value. 400000 over 50000 gives 8, so the period is really read and not taken
  // as 100000.
  for (const Case& c :
       {Case{"max 100000\n", std::nullopt}, Case{"100000 100000\n", 1u}, Case{"150000 100000", 1u},
        Case{"200000 100000", 2u}, Case{"50000 100000", 1u}, Case{"400000 50000\n", 8u}, Case{"", std::nullopt},
        Case{"100000", std::nullopt}, Case{"x 100000", std::nullopt}, Case{"100000 0", std::nullopt}}) {
    EXPECT_EQ(toolio::ProcessorsOfCpuMax(c.text), c.processors) << '"' << c.text << '"';
  }
  struct Cfs {
    const char *quota, *period;
    std::optional<unsigned> processors;
  };
  // Here quota and period come as two texts, and -1 stands for no quota. 250000 over 100000 rounds
  // down to 2.
  for (const Cfs& c :
       {Cfs{"-1\n", "100000\n", std::nullopt}, Cfs{"100000\n", "100000\n", 1u}, Cfs{"250000", "100000", 2u},
        Cfs{"20000", "100000", 1u}, Cfs{"abc", "100000", std::nullopt}, Cfs{"100000", "0", std::nullopt}}) {
    EXPECT_EQ(toolio::ProcessorsOfCfsQuota(c.quota, c.period), c.processors) << c.quota << " / " << c.period;
  }
}

// Control-group trees laid out in a folder, found through mountinfo texts
// that name it, as the system's own files would.
struct Groups {
  testsupport::TempFolder dir;
  void write(const std::string& file, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir / file).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next lookup. Writing the same file again replaces its text.
    std::ofstream(dir / file) << text;
  }
  // The /proc line comes first, so the lookup has to pass over a mount that is no control group.
  // In the second line `root` is the group shown at the mount point, the folder; the type and the
  // super options follow the lone dash.
  std::string mountinfo(const std::string& root, const std::string& type, const std::string& superOptions) const {
    return "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
           "30 22 0:26 " +
           root + " " + dir.folder() + " rw,nosuid shared:9 - " + type + " " + type + " " + superOptions + "\n";
  }
};

TEST(Processors, TheSmallestQuotaFromTheProcessesGroupUpToTheRootCounts) {
  Groups v2;
  v2.write("cpu.max", "max 100000\n");
  v2.write("machine/cpu.max", "300000 100000\n");
  v2.write("machine/box/cpu.max", "max 100000\n");
  const std::string mounted = v2.mountinfo("/", "cgroup2", "rw,nsdelegate");
  EXPECT_EQ(toolio::CgroupProcessors("0::/machine/box\n", mounted), 3u) << "the quota of a group above";
  v2.write("machine/box/cpu.max", "100000 100000\n");
  EXPECT_EQ(toolio::CgroupProcessors("0::/machine/box\n", mounted), 1u) << "its own, smaller";
  EXPECT_EQ(toolio::CgroupProcessors("0::/\n", mounted), std::nullopt) << "no quota at the root";
  // A container sees its own group mounted as the hierarchy's root.
  Groups box;
  box.write("cpu.max", "200000 100000\n");
  box.write("worker/cpu.max", "max 100000\n");
  // With /machine/box as the mount's root, /machine/box/worker lies at worker in the folder. Its
  // own "max" sets no limit, so the 200000 over 100000 above it gives 2.
  const std::string inBox = box.mountinfo("/machine/box", "cgroup2", "rw");
  EXPECT_EQ(toolio::CgroupProcessors("0::/machine/box/worker\n", inBox), 2u);
  EXPECT_EQ(toolio::CgroupProcessors("0::/worker\n", inBox), std::nullopt) << "a group outside what is mounted";

  Groups v1;
  v1.write("cpu.cfs_quota_us", "-1\n");
  v1.write("cpu.cfs_period_us", "100000\n");
  v1.write("docker/abc/cpu.cfs_quota_us", "200000\n");
  v1.write("docker/abc/cpu.cfs_period_us", "100000\n");
  const std::string cgroups = "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n0::/\n";
  EXPECT_EQ(toolio::CgroupProcessors(cgroups, v1.mountinfo("/", "cgroup", "rw,cpu,cpuacct")), 2u);
  // The quota files are still there; only the mount's options differ, naming memory in place of
  // cpu.
  EXPECT_EQ(toolio::CgroupProcessors(cgroups, v1.mountinfo("/", "cgroup", "rw,memory")), std::nullopt)
      << "no processor controller mounted";
  EXPECT_EQ(toolio::CgroupProcessors("4:cpu,cpuacct:/\n", v1.mountinfo("/", "cgroup", "rw,cpu,cpuacct")), std::nullopt);
  EXPECT_EQ(toolio::CgroupProcessors("", ""), std::nullopt);
}

// The affinity counts as the system applies it: narrowed to one processor,
// one is usable.
TEST(Processors, ANarrowedAffinityLeavesThatManyProcessors) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  // A quota can hold this below the affinity's count, so the count is only an upper bound.
  const unsigned all = toolio::UsableProcessors();
  EXPECT_GE(all, 1u);
  EXPECT_LE(all, static_cast<unsigned>(CPU_COUNT(&before)));
  // The lowest processor allowed need not be number 0. The search ends because a thread's affinity
  // holds at least one.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(toolio::UsableProcessors(), 1u);
  if (CPU_COUNT(&before) >= 2) {
    int second = first + 1;
    while (!CPU_ISSET(second, &before)) ++second;
    cpu_set_t two = one;
    CPU_SET(second, &two);
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    // Where a quota already allows just one processor, `all` is 1 and a second one in the affinity
    // adds nothing.
    EXPECT_EQ(toolio::UsableProcessors(), std::min(2u, all));
  }
  // The affinity outlives the test, so later tests on this thread would otherwise stay narrowed.
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
