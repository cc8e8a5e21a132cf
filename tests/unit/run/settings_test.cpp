// The memory limit of the control groups a run sits in (a cluster job's
// own group, below the root), read from a folder laid out as /sys/fs/cgroup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/settings.h"
#include "test_support.h"

namespace {

void write_limit(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text << "\n";
}

TEST(Settings, MemoryLimitOfTheControlGroups) {
    test_support::ScratchDir dir;
    const std::string root = dir.path("cgroup");
    // v2: a Slurm job's step below its job, whose limit holds for it.
    write_limit(root + "/system.slice/job_7/memory.max", "8589934592");
    write_limit(root + "/system.slice/job_7/step_0/memory.max", "max");
    // v1: the memory hierarchy, the "unlimited" of the kernel at its root.
    write_limit(root + "/memory/memory.limit_in_bytes", "9223372036854771712");
    write_limit(root + "/memory/slurm/uid_0/job_8/memory.limit_in_bytes", "4294967296");

    const struct {
        const char* self;
        uint64_t limit;
    } cases[] = {
        {"0::/system.slice/job_7/step_0\n", uint64_t{8} << 30},
        {"0::/system.slice/job_7/step_0/\n", uint64_t{8} << 30},
        {"0::/\n", 0},                                      // a group without a limit
        {"0::/system.slice/other\n", 0},                    // no such folder
        {"4:memory:/slurm/uid_0/job_8\n0::/\n", uint64_t{4} << 30},
        {"4:cpuset:/slurm/uid_0/job_8\n", 0},              // no memory controller named
        {"4:memory,cpu:/slurm/uid_0/job_8\n0::/system.slice/job_7\n", uint64_t{4} << 30},
        {"4:memory:/\n", uint64_t{9223372036854771712}},
        {"", 0},
        {"garbage\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.self);
        std::istringstream self(c.self);
        EXPECT_EQ(cgroup_memory_limit(self, root), c.limit);
    }
}

}  // namespace
