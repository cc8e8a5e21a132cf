#include "io/paths.h"

#include <sys/stat.h>

bool file_exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool same_file(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string file_name_without_extension(const std::string& path) {
    for (size_t i = path.size(); i-- > 1;)
        if (path[i] == '.') return path.substr(0, i);
    return std::string();
}
