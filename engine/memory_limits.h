// How much memory the process may use, read from its environment, and the
// heap's default budget made from it.
//
// The budget is the smallest of three limits, each less a margin: the
// physical memory (three quarters of it, since other programs share it), the
// memory limit of the process's control group (cgroup v2 `memory.max` of its
// group and of every group above it, or v1 `memory.limit_in_bytes`), where
// the kernel kills a process that passes it, and the room left under its
// address-space limit (RLIMIT_AS), where allocations simply fail. The margin
// leaves room for what is not counted block by block: the program, the
// stacks, the allocator's own reserve. QUELBRIM_MEMORY (a size such as
// 1073741824, 512M or 2G) sets the budget instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quelbrim {

inline constexpr const char* kMemoryVariable = "QUELBRIM_MEMORY";

struct MemoryLimits {
  std::optional<std::size_t> physical;
  std::optional<std::size_t> cgroup;
  std::optional<std::size_t> address_space;  // room left under RLIMIT_AS
};

// The limits of this process.
MemoryLimits ProbeMemoryLimits();
// The budget that keeps its margin under every limit known; no limit at all
// gives the largest size.
std::size_t BudgetWithin(const MemoryLimits& limits);

// A size: decimal digits and an optional K, M, G or T (powers of 1024),
// which may be followed by "B" or "iB"; nothing else. Null when malformed,
// zero, or too large.
std::optional<std::size_t> ParseMemorySize(std::string_view text);

// The tightest memory limit of the control groups named in `proc_cgroup`
// (the text of /proc/self/cgroup), whose file system is mounted at `root`
// (/sys/fs/cgroup) in the usual layout (cgroup v2 at `root`, the v1 memory
// controller at `root`/memory, each mount showing its hierarchy's top): the
// group's own limit and those of the groups above it.
std::optional<std::size_t> CgroupLimit(std::string_view proc_cgroup, const std::string& root);

// The same, with the mounts read from `mountinfo` (the text of
// /proc/self/mountinfo), as a container sees them: a mount shows its
// hierarchy from its root folder down, which need not be the hierarchy's
// top. A group path under a mount's root is found below its mount point; a
// path that is not (a container shown the path of its group on the host
// while it is given its own group as the mount) is the mount point itself.
// The walk upward stops at the mount point.
std::optional<std::size_t> CgroupLimitFromMounts(std::string_view proc_cgroup,
                                                 std::string_view mountinfo);

// The heap's default budget: QUELBRIM_MEMORY when it is set and well-formed,
// else BudgetWithin(ProbeMemoryLimits()). Read once per process.
std::size_t ProcessMemoryBudget();

}  // namespace quelbrim
