#include "run/settings.h"

#include <unistd.h>

#include <fstream>
#include <string>

uint64_t default_table_memory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    uint64_t memory = pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size)
                                                 : uint64_t{4} << 30;
    // A job under a memory limit (a cluster's control group) may have less.
    std::ifstream limit("/sys/fs/cgroup/memory.max");
    std::string text;
    if (limit >> text && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        const uint64_t bytes = std::stoull(text);
        if (bytes < memory) memory = bytes;
    }
    return memory / 2;
}
