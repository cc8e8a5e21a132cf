#include "run/settings.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// The number of bytes a limit file holds, 0 for none ("max", no file, no number).
uint64_t read_limit(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!(file >> text) || text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoull(text);
}

}  // namespace

uint64_t cgroup_memory_limit(std::istream& self, const std::string& root) {
    uint64_t smallest = 0;
    std::string line;
    while (std::getline(self, line)) {
        // "id:controllers:path"; v2 lists no controller, v1 names memory among them.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        std::string base;
        std::string file;
        if (controllers == ",,") {
            base = root;
            file = "/memory.max";
        } else if (controllers.find(",memory,") != std::string::npos) {
            base = root + "/memory";
            file = "/memory.limit_in_bytes";
        } else {
            continue;
        }
        std::string path = line.substr(second + 1);
        while (!path.empty() && path.back() == '/') path.pop_back();
        // A parent's limit holds for the groups below it.
        for (;;) {
            const uint64_t limit = read_limit(base + path + file);
            if (limit > 0 && (smallest == 0 || limit < smallest)) smallest = limit;
            if (path.empty()) break;
            path.erase(path.rfind('/'));
        }
    }
    return smallest;
}

uint64_t default_table_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    uint64_t memory = pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                                                 : uint64_t{4} << 30;
    // A job under a memory limit (a cluster's control group) may have less.
    std::ifstream self("/proc/self/cgroup");
    const uint64_t limit = cgroup_memory_limit(self, "/sys/fs/cgroup");
    if (limit > 0 && limit < memory) memory = limit;
    return memory / 2;
}
