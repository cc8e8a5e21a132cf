#include "io/output_set.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "io/paths.h"
#include "io/process_guard.h"
#include "run/console.h"

namespace {

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name of a file (the common limit of Linux file systems).
constexpr size_t kNameMax = 255;

// The next hidden name beside `target` for a file of this run. A name near
// the file system's limit of 255 bytes is cut short in it: the hidden name
// must fit wherever the name itself does.
std::string temporary_name(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const std::string suffix = ".alleq-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::string name = name_of(target);
    if (1 + name.size() + suffix.size() > kNameMax) name.resize(kNameMax - 1 - suffix.size());
    return directory_of(target) + "/." + name + suffix;
}

// A hidden name beside `target` that no other file has.
int open_temporary(const std::string& target, std::string& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(target);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A second, hidden name beside `target` for the file it names; false when
// there is no such file or it cannot have one.
bool link_temporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(target);
        if (::link(target.c_str(), name.c_str()) == 0) return true;
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

}  // namespace

OutputSet::OutputSet(std::vector<std::string> paths, int threads, Console& console) : console_(console) {
    for (std::string& path : paths) {
        Output output;
        output.file = std::make_unique<OutputFile>(console, threads, path);
        output.path = std::move(path);
        outputs_.push_back(std::move(output));
    }
}

OutputSet::~OutputSet() {
    if (!committed_) discard();
}

bool OutputSet::create() {
    for (Output& output : outputs_)
        if (!create(output)) return false;
    return true;
}

bool OutputSet::create(Output& output) {
    const int named = output.path == "-" ? 1 : descriptor_named(output.path);
    if (named >= 0) {
        // Standard output (or the descriptor a name such as /dev/stdout stands
        // for, also when it leads to a file: other text may share that file):
        // written as it goes, never compressed.
        const int fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            output.file->fail("created", errno);
            return false;
        }
        return output.file->attach(fd);
    }
    struct stat status {};
    const bool exists = ::stat(output.path.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) {
        output.file->fail("created", EISDIR);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a pipe: there is nothing to replace, write into it.
        const int fd = ::open(output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            output.file->fail("created", errno);
            return false;
        }
        return output.file->attach(fd);
    }
    // A read-only file stays as it is, as when it is opened for writing.
    if (exists && ::access(output.path.c_str(), W_OK) != 0) {
        output.file->fail("created", errno);
        return false;
    }
    output.target = output.path;
    output.existed = exists;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(output.path.c_str(), resolved)) output.target = resolved;
    }
    // The hidden name is cut to fit; the name itself must fit before reading, not at the rename.
    if (name_of(output.target).size() > kNameMax) {
        output.file->fail("created", ENAMETOOLONG);
        return false;
    }
    const int fd = open_temporary(output.target, output.temporary);
    if (fd < 0) {
        output.file->fail("created", errno);
        output.temporary.clear();
        return false;
    }
    register_temporary(output.temporary);
    if (exists) {
        ::fchmod(fd, status.st_mode & 07777);
        // The older file stays until the new one replaces it; its cached
        // pages need not: handing them back now lets the new file's pages be
        // made from them, as rewriting the file in place would.
        const int older = ::open(output.target.c_str(), O_RDONLY | O_CLOEXEC);
        if (older >= 0) {
            ::posix_fadvise(older, 0, 0, POSIX_FADV_DONTNEED);
            ::close(older);
        }
    }
    return output.file->attach(fd);
}

bool OutputSet::commit() {
    bool written = true;
    for (Output& output : outputs_) written = output.file->close() && written;
    if (!written) {
        discard();
        return false;
    }
    {
        // Renamed together: a signal now waits until the last one is in place.
        SignalHold hold;
        // Each older file keeps a second name until every new one is in
        // place: when a rename fails midway, those renamed before it are put
        // back, and the set stays as it was.
        std::vector<std::string> older(outputs_.size());
        for (size_t i = 0; i < outputs_.size(); ++i)
            if (!outputs_[i].temporary.empty() && link_temporary(outputs_[i].target, older[i]))
                register_temporary(older[i]);
        size_t renamed = 0;
        for (; renamed < outputs_.size() && written; ++renamed) {
            Output& output = outputs_[renamed];
            if (output.temporary.empty()) continue;
            if (::rename(output.temporary.c_str(), output.target.c_str()) != 0) {
                output.file->fail("written", errno);
                written = false;
                break;
            }
            unregister_temporary(output.temporary);
            output.temporary.clear();
        }
        if (!written) {
            for (size_t i = 0; i < renamed; ++i) {
                if (outputs_[i].target.empty()) continue;
                // Without a second name the older file is gone; a target that had none goes.
                if (!older[i].empty()) {
                    if (::rename(older[i].c_str(), outputs_[i].target.c_str()) == 0) {
                        unregister_temporary(older[i]);
                        older[i].clear();
                    }
                } else if (!outputs_[i].existed) {
                    ::unlink(outputs_[i].target.c_str());
                }
            }
            for (size_t i = renamed; i < outputs_.size(); ++i) {
                if (outputs_[i].temporary.empty()) continue;
                ::unlink(outputs_[i].temporary.c_str());
                unregister_temporary(outputs_[i].temporary);
                outputs_[i].temporary.clear();
            }
        }
        for (std::string& name : older) {
            if (name.empty()) continue;
            ::unlink(name.c_str());
            unregister_temporary(name);
        }
        if (written) mark_outputs_in_place(console_.status());
    }
    committed_ = true;
    return written;
}

void OutputSet::discard() {
    for (Output& output : outputs_) {
        output.file->close();
        if (output.temporary.empty()) continue;
        ::unlink(output.temporary.c_str());
        unregister_temporary(output.temporary);
        output.temporary.clear();
    }
    committed_ = true;
}

namespace {

// Where a scratch file goes: beside an output that is (or will be) a file
// of a folder; in the temporary folder ($TMPDIR, else /tmp) for standard
// output or a device such as /dev/null, whose folder may not be writable.
std::string scratch_target(const std::string& output) {
    struct stat status {};
    if (output != "-" && descriptor_named(output) < 0) {
        if (::stat(output.c_str(), &status) != 0) return output;
        // A name that leads to a file elsewhere (a link): beside that file,
        // not in the folder of the name.
        if (S_ISREG(status.st_mode)) {
            char* real = ::realpath(output.c_str(), nullptr);
            const std::string target = real ? real : output;
            std::free(real);
            return target;
        }
    }
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/alleq-scratch";
}

// How a failure names a scratch file: by the output it lies beside, or by
// the temporary folder it lies in.
std::string scratch_label(const std::string& output, const std::string& target) {
    if (target == output) return "a temporary file beside " + output;
    return "a temporary file in " + target.substr(0, target.rfind('/'));
}

}  // namespace

ScratchFile::ScratchFile(const std::string& output, Console& console)
    : file_(console, 1, scratch_label(output, scratch_target(output))), console_(console) {
    const int fd = open_temporary(scratch_target(output), path_);
    if (fd < 0) {
        file_.fail("created", errno);
        path_.clear();
        return;
    }
    register_temporary(path_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    file_.attach(fd);
}

ScratchFile::~ScratchFile() {
    if (mapped_) ::munmap(mapped_, mapped_size_);
    file_.close();
    if (fd_ >= 0) ::close(fd_);
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    unregister_temporary(path_);
}

bool ScratchFile::copy_to(OutputFile& out) {
    file_.flush();
    if (!ok()) return false;
    std::string block(1 << 20, '\0');
    for (;;) {
        const ssize_t count = ::read(fd_, block.data(), block.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            file_.fail("read back", errno);
            return false;
        }
        if (count == 0) return true;
        out.write(std::string_view(block.data(), static_cast<size_t>(count)));
    }
}

const char* ScratchFile::map() {
    file_.flush();
    if (!ok()) return nullptr;
    if (written_ == 0) return "";
    void* at = ::mmap(nullptr, written_, PROT_READ, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) {
        file_.fail("read back", errno);
        return nullptr;
    }
    if (mapped_) ::munmap(mapped_, mapped_size_);
    mapped_ = at;
    mapped_size_ = written_;
    return static_cast<const char*>(at);
}

namespace {

// Whether standard output writes into the regular file `input` names (for
// "-", the one standard input reads).
bool standard_output_is(const std::string& input) {
    struct stat named {}, out {};
    if (::fstat(1, &out) != 0 || !S_ISREG(out.st_mode)) return false;
    if (input == "-" ? ::fstat(0, &named) != 0 : ::stat(input.c_str(), &named) != 0) return false;
    return named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

}  // namespace

bool outputs_are_clear(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                       Console& console) {
    bool clear = true;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const bool stream = outputs[i] == "-";
        // Standard output carries one output only, however it is named
        // ("-", /dev/stdout, or the file it is redirected to).
        const bool to_standard_output = is_standard_output(outputs[i]);
        for (const std::string& input : inputs) {
            // Standard output sent into a file the run reads (`>> x.vcf`)
            // would grow it while it is read.
            const bool one_file = stream ? !input.empty() && standard_output_is(input)
                                         : !input.empty() && input != "-" && same_file(outputs[i], input);
            if (!one_file) continue;
            console.warn("The output file " + outputs[i] + " is one of the input files (" + input + ")");
            clear = false;
        }
        for (size_t j = 0; j < i; ++j) {
            const bool one_file =
                (to_standard_output && is_standard_output(outputs[j])) ||
                (!stream && outputs[j] != "-" &&
                 (same_file(outputs[i], outputs[j]) || absolute_path(outputs[i]) == absolute_path(outputs[j])));
            if (!one_file) continue;
            console.warn("Two output files would be one file: " + outputs[j] + " and " + outputs[i]);
            clear = false;
        }
    }
    if (!clear) console.fail();
    return clear;
}
