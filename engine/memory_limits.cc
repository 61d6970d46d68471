#include "engine/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace quelbrim {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
// A cgroup v1 group without a limit shows a number near 2^63.
constexpr std::size_t kUnlimitedFrom = std::size_t{1} << 60;
// Kept free under a cgroup limit, beside an eighth of it.
constexpr std::size_t kCgroupMargin = 64 * kMiB;
// Kept free under RLIMIT_AS, beside an eighth of the room: the line thread's
// stack, the allocator's arena for it, libraries mapped later.
constexpr std::size_t kAddressMargin = 256 * kMiB;

std::optional<std::size_t> ReadNumberFile(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word) || word == "max") return std::nullopt;
  std::optional<std::size_t> n = ParseMemorySize(word);
  // Cgroup v1 writes its "no limit" as a huge number rather than a word, so it has to be turned
  // into nullopt by size.
  if (!n || *n >= kUnlimitedFrom) return std::nullopt;
  return n;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The smallest limit in `file` of the group at `mount_point` + `dir` and of
// the groups above it, up to the mount point.
std::optional<std::size_t> TightestUpward(const std::string& mount_point, std::string dir,
                                          const std::string& file) {
  std::optional<std::size_t> tightest;
  for (;;) {
    if (std::optional<std::size_t> n = ReadNumberFile(mount_point + dir + "/" + file)) {
      tightest = tightest ? std::min(*tightest, *n) : *n;
    }
    if (dir.empty() || dir == "/") break;
    std::size_t slash = dir.rfind('/');
    dir.resize(slash == std::string::npos ? 0 : slash);
  }
  return tightest;
}

bool ListsMemory(std::string_view controllers) {
  for (;;) {
    std::size_t comma = controllers.find(',');
    // Whole names are compared, so "cpu,memory" matches but a longer name merely containing
    // "memory" does not.
    if (controllers.substr(0, comma) == "memory") return true;
    if (comma == std::string_view::npos) return false;
    controllers.remove_prefix(comma + 1);
  }
}

// Where a cgroup hierarchy is mounted: the folder of the hierarchy that the
// mount shows (its root) and the mount point.
struct CgroupMount {
  std::string root;
  std::string point;
};

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// A mountinfo field with its octal escapes ("\040" for a blank) undone.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// The first mount of the cgroup v2 hierarchy (`v2`) or of the v1 hierarchy
// that holds the memory controller. A mountinfo line reads "id parent
// major:minor root point options [optional fields] - type source super".
std::optional<CgroupMount> FindCgroupMount(std::string_view mountinfo, bool v2) {
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, word;
    if (!(fields >> id >> parent >> device >> root >> point >> options)) continue;
    while (fields >> word && word != "-") {
    }
    std::string type, source, super;
    if (word != "-" || !(fields >> type >> source >> super)) continue;
    const bool found = v2 ? type == "cgroup2" : type == "cgroup" && ListsMemory(super);
    if (found) return CgroupMount{Unescaped(root), Unescaped(point)};
  }
  return std::nullopt;
}

// The folder below the mount point of the group at `path`.
std::string GroupFolder(const CgroupMount& mount, const std::string& path) {
  if (mount.root == "/") return path;
  if (path.compare(0, mount.root.size(), mount.root) == 0 &&
      (path.size() == mount.root.size() || path[mount.root.size()] == '/')) {
    return path.substr(mount.root.size());
  }
  return "";
}

// The tightest limit of the groups in `proc_cgroup`; `mount_of(v2)` tells
// where the v2 hierarchy or the v1 memory hierarchy is mounted.
template <typename MountOf>
std::optional<std::size_t> LimitOfGroups(std::string_view proc_cgroup, MountOf mount_of) {
  std::optional<std::size_t> tightest;
  std::istringstream lines{std::string(proc_cgroup)};
  std::string line;
  while (std::getline(lines, line)) {
    // "hierarchy-id:controllers:path"; v2 has id 0 and no controllers.
    std::size_t first = line.find(':');
    std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
    const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
    if (!v2 && !ListsMemory(controllers)) continue;
    const std::optional<CgroupMount> mount = mount_of(v2);
    if (!mount) continue;
    std::optional<std::size_t> n =
        TightestUpward(mount->point, GroupFolder(*mount, line.substr(second + 1)),
                       v2 ? "memory.max" : "memory.limit_in_bytes");
    if (n) tightest = tightest ? std::min(*tightest, *n) : *n;
  }
  return tightest;
}

// Lessens `limit` by an eighth and `margin`, keeping at least half of it.
std::size_t LessMargin(std::size_t limit, std::size_t margin) {
  std::size_t kept = limit - limit / 8;
  // Testing kept > margin first keeps the unsigned subtraction from wrapping. With a margin of 64
  // MiB, a limit of 1024 MiB gives 896 - 64 = 832 MiB, while 128 MiB would give only 48 and so
  // falls back to half, 64 MiB.
  return kept > margin && kept - margin > limit / 2 ? kept - margin : limit / 2;
}

std::optional<std::size_t> PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

// The room left under RLIMIT_AS: the limit less the address space in use.
std::optional<std::size_t> AddressSpaceRoom() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  std::size_t in_use = 0;
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  // The first field of statm is the total virtual size in pages, which is what RLIMIT_AS bounds.
  // If it cannot be read, in_use stays 0 and the whole limit counts as room.
  if (statm >> pages) in_use = pages * static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
  std::size_t cap = static_cast<std::size_t>(limit.rlim_cur);
  return cap > in_use ? cap - in_use : 0;
}

}  // namespace

std::optional<std::size_t> ParseMemorySize(std::string_view text) {
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    // Tests n * 10 + digit against the largest size without computing it, as the product itself
    // could wrap.
    if (n > (kNoLimit - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
    ++i;
  }
  if (i == 0) return std::nullopt;
  std::string_view unit = text.substr(i);
  int shift = 0;
  if (!unit.empty()) {
    const std::string_view kUnits = "KMGT";
    std::size_t at = kUnits.find(unit[0]);
    if (at == std::string_view::npos) return std::nullopt;
    // The position in "KMGT" sets the power of 1024: M is at 1, so the shift is 20 and "512M"
    // becomes 536870912. A bare "B" is not in the list, so "512B" is rejected.
    shift = 10 * static_cast<int>(at + 1);
    unit.remove_prefix(1);
    if (!unit.empty() && unit != "B" && unit != "iB") return std::nullopt;
  }
  // The bound on n ensures that the shift below loses no high bits.
  if (n == 0 || n > (kNoLimit >> shift)) return std::nullopt;
  return n << shift;
}

std::optional<std::size_t> CgroupLimit(std::string_view proc_cgroup, const std::string& root) {
  const CgroupMount v2{"/", root};
  const CgroupMount v1{"/", root + "/memory"};
  return LimitOfGroups(proc_cgroup, [&](bool is_v2) -> std::optional<CgroupMount> {
    return is_v2 ? v2 : v1;
  });
}

std::optional<std::size_t> CgroupLimitFromMounts(std::string_view proc_cgroup,
                                                 std::string_view mountinfo) {
  const std::optional<CgroupMount> v2 = FindCgroupMount(mountinfo, true);
  const std::optional<CgroupMount> v1 = FindCgroupMount(mountinfo, false);
  return LimitOfGroups(proc_cgroup, [&](bool is_v2) { return is_v2 ? v2 : v1; });
}

MemoryLimits ProbeMemoryLimits() {
  MemoryLimits limits;
  limits.physical = PhysicalMemory();
  limits.cgroup =
      CgroupLimitFromMounts(ReadFile("/proc/self/cgroup"), ReadFile("/proc/self/mountinfo"));
  limits.address_space = AddressSpaceRoom();
  return limits;
}

std::size_t BudgetWithin(const MemoryLimits& limits) {
  std::size_t budget = kNoLimit;
  // Dividing before multiplying avoids overflow. With 8 GiB physical and a 2 GiB cgroup limit, the
  // candidates are 6 GiB and 2048 - 256 - 64 = 1728 MiB, so the latter wins.
  if (limits.physical) budget = std::min(budget, *limits.physical / 4 * 3);
  if (limits.cgroup) budget = std::min(budget, LessMargin(*limits.cgroup, kCgroupMargin));
  if (limits.address_space) {
    budget = std::min(budget, LessMargin(*limits.address_space, kAddressMargin));
  }
  return budget;
}

std::size_t ProcessMemoryBudget() {
  static const std::size_t budget = [] {
    if (const char* set = std::getenv(kMemoryVariable)) {
      // A malformed value is not an error; it falls through to the probed limits.
      if (std::optional<std::size_t> n = ParseMemorySize(set)) return *n;
    }
    return BudgetWithin(ProbeMemoryLimits());
  }();
  return budget;
}

}  // namespace quelbrim
