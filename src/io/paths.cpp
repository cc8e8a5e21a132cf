/*
 * Answers questions about file names through stat and fstat: whether a name exists, whether its
 * spelling stands for a descriptor, whether it is a stream, and whether it is the same file as
 * standard input, standard output or another name; it also builds the absolute and extension-free
 * forms of a name. Every check that stats a name treats a failed stat as "no".
 */
#include "io/paths.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

bool file_exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

int descriptor_named(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
        const size_t length = std::strlen(folder);
        // The number after the folder must be one to six characters; a name that is only the
        // folder, or has a longer tail, is passed over. "/dev/fd/3" gives 3, while "/dev/fd/3a"
        // gives -1 at its first non-digit.
        if (path.compare(0, length, folder) != 0 || path.size() == length || path.size() > length + 6) continue;
        int fd = 0;
        for (size_t i = length; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

bool is_stream(const std::string& path) {
    struct stat info {};
    if (path == "-" || descriptor_named(path) >= 0) return true;
    return ::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode));
}

bool is_standard_output(const std::string& path) {
    if (path == "-") return true;
    struct stat named {}, out {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(1, &out) == 0 && named.st_dev == out.st_dev &&
           named.st_ino == out.st_ino;
}

bool is_standard_input(const std::string& path) {
    if (path == "-") return true;
    struct stat named {}, in {};
    return ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && ::fstat(0, &in) == 0 &&
           named.st_dev == in.st_dev && named.st_ino == in.st_ino;
}

bool same_file(const std::string& first, const std::string& second) {
    struct stat a {}, b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string absolute_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "out.vcf" gives folder "." and name "out.vcf", "/x" gives "/" and "x", and "a/b/c.vcf" gives
    // "a/b" and "c.vcf".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    // A folder that cannot be resolved (one not there yet) leaves the path as given.
    if (!::realpath(folder.c_str(), resolved)) return path;
    const std::string base = resolved;
    // Only the root folder already ends in a slash, so it gets none added.
    return (base == "/" ? base : base + "/") + name;
}

std::string file_name_without_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    // The scan stops before the name's first character, so "dir/a.b.vcf" gives "dir/a.b" while
    // ".hidden" stays whole.
    for (size_t i = path.size(); i-- > name + 1;)
        if (path[i] == '.') return path.substr(0, i);
    return path;
}
