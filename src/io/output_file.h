// An output file written through a large buffer. Every write is checked: a
// file that cannot be written in full gives one warning naming it and fails
// the run, so a full disk never leaves a silently truncated file. A name
// ending in ".gz" or ".bgz" is written BGZF-compressed (so tabix can index it). Main
// thread only; OutputSet decides where the bytes go.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <string_view>

struct BGZF;
class Console;

class OutputFile {
public:
    // Failures are reported to `console`, naming `path`, whose ending chooses
    // compression; `threads` (threads=) compress BGZF.
    OutputFile(Console& console, int threads, std::string path)
        : console_(&console), threads_(threads), path_(std::move(path)) {}
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes into `fd` from now on (it is closed with the file). False (with
    // the warning) when compression cannot be set up.
    bool attach(int fd);

    void write(std::string_view text) {
        if (fd_ < 0) return;
        // A stretch's whole text goes out as it is, not through the buffer.
        if (text.size() > kCapacity - used_ || text.size() >= kDirect) {
            write_large(text);
            return;
        }
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void write_line(std::string_view text) {
        write(text);
        write("\n");
    }

    // Hands the buffered bytes to the file system.
    void flush();
    // Flushes and closes; false when anything was lost. Safe to call twice.
    bool close();

    bool ok() const { return !failed_; }
    // Reports a failure of the file found outside it (a rename, a creation).
    void fail(const char* what, int error);
    const std::string& path() const { return path_; }

private:
    static constexpr size_t kCapacity = 1 << 20;
    static constexpr size_t kDirect = 64 << 10;

    void write_large(std::string_view text);
    void write_all(const char* data, size_t size);
    void write_compressed(const char* data, size_t size);
    void abandon_compressed();  // after a failed write: frees the handle

    Console* console_;
    int threads_;
    std::string path_;
    std::unique_ptr<char[]> buffer_;  // kCapacity bytes, not cleared: written before read
    size_t used_ = 0;
    int fd_ = -1;
    BGZF* compressed_ = nullptr;  // set for ".gz" names; owns fd_
    bool failed_ = false;
};
