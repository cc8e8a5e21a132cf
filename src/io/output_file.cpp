#include "io/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <htslib/bgzf.h>
#include <htslib/hfile.h>
#include <htslib/hts.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "run/console.h"
#include "run/settings.h"
#include "text/fields.h"

namespace {

// ".gz" and ".bgz" names are read by tabix and bcftools as BGZF.
bool wants_compression(const std::string& path) { return ends_with(path, ".gz") || ends_with(path, ".bgz"); }

// htslib does not always leave errno set on a failed write.
int error_or_io(int error) { return error != 0 ? error : EIO; }

// Why a compressed write failed: the file's own error (set where the write
// ran, maybe on a compression thread), else errno.
int compressed_error(BGZF* file, int error) {
    const int own = file && file->fp ? herrno(file->fp) : 0;
    return error_or_io(own != 0 ? own : error);
}

}  // namespace

bool OutputFile::attach(int fd) {
    close();
    failed_ = false;
    used_ = 0;
    fd_ = fd;
    if (wants_compression(path_)) {
        hts_set_log_level(HTS_LOG_OFF);
        hFILE* file = hdopen(fd_, "w");
        compressed_ = file ? bgzf_hopen(file, "w") : nullptr;
        if (!compressed_) {
            const int error = errno;
            if (file) hclose_abruptly(file);
            else ::close(fd_);
            fd_ = -1;
            fail("created", error_or_io(error));
            return false;
        }
        bgzf_mt(compressed_, static_cast<int>(pool_worker_count(threads_)), 256);
    }
    if (!buffer_) buffer_.reset(new char[kCapacity]);
    return true;
}

void OutputFile::fail(const char* what, int error) {
    if (failed_) return;
    failed_ = true;
    console_->warn(std::string("The output file could not be ") + what + ": " + path_ + " (" + std::strerror(error) +
                   ")");
    console_->fail();
}

void OutputFile::write_compressed(const char* data, size_t size) {
    errno = 0;
    ssize_t written = bgzf_write(compressed_, data, size);
    if (written < 0 || static_cast<size_t>(written) != size) {
        fail("written", compressed_error(compressed_, errno));
        abandon_compressed();
    }
}

void OutputFile::abandon_compressed() {
    // htslib frees a handle only when its close succeeds, which a file that
    // failed to write may never do: the handle is let go of unclosed (its
    // temporary is removed with the run's others) and kept where the end of
    // the process finds it.
    static std::mutex lock;
    static std::vector<BGZF*> abandoned;
    {
        std::lock_guard<std::mutex> held(lock);
        abandoned.push_back(compressed_);
    }
    compressed_ = nullptr;
    fd_ = -1;
}

void OutputFile::write_all(const char* data, size_t size) {
    if (compressed_) {
        write_compressed(data, size);
        return;
    }
    while (size > 0 && fd_ >= 0) {
        ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("written", errno);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void OutputFile::write_large(std::string_view text) {
    flush();
    if (text.size() >= kDirect) {
        write_all(text.data(), text.size());
        return;
    }
    std::memcpy(buffer_.get(), text.data(), text.size());
    used_ = text.size();
}

void OutputFile::flush() {
    if (fd_ < 0 || used_ == 0) return;
    size_t size = used_;
    used_ = 0;
    write_all(buffer_.get(), size);
}

bool OutputFile::close() {
    if (fd_ >= 0) {
        flush();
        if (compressed_) {
            // Writes the last blocks, then the end-of-file block; the reason
            // of a failure is read before the handle goes.
            errno = 0;
            const int error = bgzf_flush(compressed_) != 0 ? compressed_error(compressed_, errno) : 0;
            if (error != 0) {
                fail("written", error);
                abandon_compressed();
            } else {
                errno = 0;
                if (bgzf_close(compressed_) != 0) fail("written", error_or_io(errno));
                compressed_ = nullptr;
            }
        } else if (fd_ >= 0 && ::close(fd_) != 0) {
            fail("written", errno);
        }
        fd_ = -1;
    }
    return !failed_;
}
