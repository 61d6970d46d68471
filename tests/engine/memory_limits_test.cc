// The heap's default budget: sizes as QUELBRIM_MEMORY gives them, the
// control-group limits read from a cgroup file system laid out in a scratch
// folder, and the margins kept under each limit.
#include "engine/memory_limits.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quelbrim {
namespace {

// Checks how a default heap budget is derived, from parsing a size to combining the limits found.
// The parser and the budget arithmetic are tested on plain values, the control-group lookup on
// files written by the CgroupTree fixture, and the probe on the running machine. Throughout, an
// empty optional means that no usable size or limit was found.
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kGiB = std::size_t{1} << 30;

struct SizeCase {
  const char* text;
  std::optional<std::size_t> size;
};

TEST(ParseMemorySize, ReadsDigitsAndABinaryUnit) {
  // Units are binary with or without B or iB, so 3GB equals 3GiB. Zero, blanks, signs and
  // fractions are refused. So is overflow: 17179869184G is 2^34 times 2^30, or 2^64, one more than
  // a 64-bit size can hold.
  const SizeCase cases[] = {
      {"1073741824", kGiB},  {"512M", 512 * kMiB}, {"2G", 2 * kGiB},
      {"64K", 64 * 1024},    {"1T", 1024 * kGiB},  {"3GB", 3 * kGiB},
      {"3GiB", 3 * kGiB},    {"", std::nullopt},   {"0", std::nullopt},
      {"M", std::nullopt},   {"12X", std::nullopt}, {"1.5G", std::nullopt},
      {"-1", std::nullopt},  {" 1G", std::nullopt}, {"1G ", std::nullopt},
      {"99999999999999999999", std::nullopt},      {"17179869184G", std::nullopt},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(ParseMemorySize(c.text), c.size) << c.text;
}

// A cgroup file system in a scratch folder.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/quelbrim-cgroup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void Put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
    // The path is appended as a string because joining an absolute path with the / operator would
    // drop root_. The temporary stream closes at the end of the statement, so the text is on disk
    // before CgroupLimit reads it.
    std::ofstream(root_ + path) << text << "\n";
  }
  std::string root_;
};

TEST_F(CgroupTree, V2TakesTheTightestLimitOnTheWayUp) {
  Put("/memory.max", "max");
  Put("/box/memory.max", "1073741824");
  Put("/box/job/memory.max", "max");
  Put("/box/job/step/memory.max", "2147483648");
  // The group's own 2 GiB loses to the 1 GiB of its ancestor /box, while the max in between sets
  // no limit.
  EXPECT_EQ(CgroupLimit("0::/box/job/step\n", root_), kGiB);
  EXPECT_EQ(CgroupLimit("0::/box/job\n", root_), kGiB);
  EXPECT_EQ(CgroupLimit("0::/\n", root_), std::nullopt);
  EXPECT_EQ(CgroupLimit("0::/elsewhere\n", root_), std::nullopt);
}

TEST_F(CgroupTree, V1ReadsTheMemoryControllersLimit) {
  // A v1 group without a limit reads as a huge number, not as a word, and must still come back as
  // no limit, as the lookup of / below expects.
  Put("/memory/memory.limit_in_bytes", "9223372036854771712");  // no limit
  Put("/memory/jobs/a/memory.limit_in_bytes", "536870912");
  const char* cgroup =
      "9:name=systemd:/\n"
      "5:cpu,cpuacct:/jobs/a\n"
      "4:memory:/jobs/a\n"
      "0::/\n";
  EXPECT_EQ(CgroupLimit(cgroup, root_), 512 * kMiB);
  EXPECT_EQ(CgroupLimit("4:cpuset,memory:/jobs/a\n", root_), 512 * kMiB);
  EXPECT_EQ(CgroupLimit("4:memory:/\n", root_), std::nullopt);
  // A malformed line and a blank one are skipped. The cpu line names a folder that has a memory
  // limit, but without the memory controller it does not count.
  EXPECT_EQ(CgroupLimit("garbage\n\n4:cpu:/jobs/a\n", root_), std::nullopt);
}

// Mount tables as /proc/self/mountinfo shows them, with the mount points in
// the scratch folder.
std::string MountLine(const std::string& root, const std::string& point, const char* type,
                      const char* super) {
  return "40 36 0:36 " + root + " " + point + " rw,relatime shared:9 - " + type + " cgroup " +
         super + "\n";
}

TEST_F(CgroupTree, MountsMapTheGroupPathBelowTheirRoot) {
  // The v1 memory hierarchy mounted from the top, co-mounted with cpu.
  Put("/mem/process_api/box/memory.limit_in_bytes", "536870912");
  Put("/mem/process_api/box/job/memory.limit_in_bytes", "9223372036854771712");
  const std::string top = MountLine("/", root_ + "/mem", "cgroup", "rw,cpu,memory") +
                          MountLine("/", root_ + "/v2", "cgroup2", "rw");
  EXPECT_EQ(CgroupLimitFromMounts("4:cpu,memory:/process_api/box/job\n", top), 512 * kMiB);
  // A container's mount shows its own group as the root: the path its
  // groups have on the host maps onto the mount point.
  Put("/own/memory.limit_in_bytes", "268435456");
  Put("/own/job/memory.limit_in_bytes", "1073741824");
  const std::string own = MountLine("/process_api/box", root_ + "/own", "cgroup", "rw,memory");
  EXPECT_EQ(CgroupLimitFromMounts("4:memory:/process_api/box\n", own), 256 * kMiB);
  EXPECT_EQ(CgroupLimitFromMounts("4:memory:/process_api/box/job\n", own), 256 * kMiB);
  EXPECT_EQ(CgroupLimitFromMounts("4:memory:/process_api/other\n", own), 256 * kMiB);
  // A path that only begins like the root is not below it.
  EXPECT_EQ(CgroupLimitFromMounts("4:memory:/process_api/boxer/job\n", own), 256 * kMiB);
}

TEST_F(CgroupTree, MountsOfV2AndEscapedMountPoints) {
  Put("/cgroup two/memory.max", "max");
  Put("/cgroup two/user/memory.max", "2147483648");
  const std::string mounts = "25 1 8:1 / / rw - ext4 /dev/root rw\n" +
                             MountLine("/", root_ + "/cgroup\\040two", "cgroup2", "rw") +
                             "garbage line\n";
  EXPECT_EQ(CgroupLimitFromMounts("0::/user\n", mounts), 2 * kGiB);
  EXPECT_EQ(CgroupLimitFromMounts("0::/\n", mounts), std::nullopt);
  // No mount of the hierarchy: no limit known.
  EXPECT_EQ(CgroupLimitFromMounts("4:memory:/user\n", mounts), std::nullopt);
  EXPECT_EQ(CgroupLimitFromMounts("0::/user\n", ""), std::nullopt);
}

MemoryLimits Limits(std::optional<std::size_t> physical, std::optional<std::size_t> cgroup,
                    std::optional<std::size_t> address_space) {
  MemoryLimits limits;
  limits.physical = physical;
  limits.cgroup = cgroup;
  limits.address_space = address_space;
  return limits;
}

TEST(BudgetWithin, KeepsAMarginUnderTheSmallestLimit) {
  constexpr auto kNone = std::nullopt;
  // With no limit known the budget is the largest size_t; physical memory alone gives three
  // quarters of itself.
  EXPECT_EQ(BudgetWithin({}), static_cast<std::size_t>(-1));
  EXPECT_EQ(BudgetWithin(Limits(16 * kGiB, kNone, kNone)), 12 * kGiB);
  // A cgroup limit: an eighth and 64 MiB are kept free.
  EXPECT_EQ(BudgetWithin(Limits(16 * kGiB, 2 * kGiB, kNone)),
            2 * kGiB - 256 * kMiB - 64 * kMiB);
  // The room under RLIMIT_AS: an eighth and 256 MiB, but half is always left.
  EXPECT_EQ(BudgetWithin(Limits(16 * kGiB, 8 * kGiB, 4 * kGiB)),
            4 * kGiB - 512 * kMiB - 256 * kMiB);
  // An eighth and 256 MiB would take 306 of the 400 MiB and leave 94, so the floor of one half
  // applies.
  EXPECT_EQ(BudgetWithin(Limits(kNone, kNone, 400 * kMiB)), 200 * kMiB);
}

TEST(ProbeMemoryLimits, SeesThisMachinesMemory) {
  MemoryLimits limits = ProbeMemoryLimits();
  ASSERT_TRUE(limits.physical.has_value());
  EXPECT_GT(*limits.physical, 0u);
  EXPECT_LE(BudgetWithin(limits), *limits.physical);
}

}  // namespace
}  // namespace quelbrim
