/*
 * Writes an output through a buffer to a descriptor that create opens. The first failure becomes a
 * single warning and marks the run failed. After a write error the descriptor is closed, so later
 * writes, flushes and closes do nothing, and close reports whether anything failed since create.
 */
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings.h"

bool OutputFile::create(const std::string& path) {
    close();
    path_ = path;
    failed_ = false;
    used_ = 0;
    // Truncates an older file; the 0666 mode is narrowed by the umask, and O_CLOEXEC keeps the
    // descriptor from child processes.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail("created", errno);
        return false;
    }
    buffer_.resize(kCapacity);
    return true;
}

void OutputFile::fail(const char* what, int error) {
    if (failed_) return;
    failed_ = true;
    warnings.push_back(std::string("The output file could not be ") + what + ": " + path_ + " (" +
                       std::strerror(error) + ")");
    mark_run_failed();
}

void OutputFile::write_all(const char* data, size_t size) {
    while (size > 0 && fd_ >= 0) {
        ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            // A write interrupted by a signal is retried rather than counted as a failure.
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
    // Buffered bytes go out first so the text keeps its order.
    flush();
    if (text.size() >= kCapacity) {
        write_all(text.data(), text.size());
        return;
    }
    buffer_.replace(0, text.size(), text);
    used_ = text.size();
}

void OutputFile::flush() {
    if (fd_ < 0 || used_ == 0) return;
    size_t size = used_;
    // used_ is cleared before the write, so a failed write leaves no stale bytes to be sent again.
    used_ = 0;
    write_all(buffer_.data(), size);
}

bool OutputFile::close() {
    if (fd_ >= 0) {
        flush();
        // fd_ is checked again because a failed flush has already closed it; an error from close
        // is reported as a failed write.
        if (fd_ >= 0 && ::close(fd_) != 0) fail("written", errno);
        fd_ = -1;
    }
    return !failed_;
}
