// Every file one run writes, known before the run starts: each is written
// under a hidden temporary name beside its final one and renamed into place
// only when the run has written all of them in full. An interrupted or
// failed run therefore leaves older outputs as they were and no partial
// file under a final name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"

class Console;

class OutputSet {
public:
    OutputSet(std::vector<std::string> paths, int threads, Console& console);
    ~OutputSet();  // removes what was not committed
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Creates every output's temporary file (or opens a device or pipe
    // named as output); false, with a warning naming the output, when one
    // cannot be made. Called before any input is read.
    bool create();

    size_t size() const { return outputs_.size(); }
    const std::string& path(size_t i) const { return outputs_[i].path; }
    OutputFile& file(size_t i) { return *outputs_[i].file; }

    // Closes every file; when all were written in full, renames each into
    // place, together. False (the temporaries removed, older files kept)
    // otherwise; the warnings are given.
    bool commit();

private:
    struct Output {
        std::string path;       // as the user named it
        std::string target;     // the file it names (a symbolic link followed)
        std::string temporary;  // empty: written in place (a device, a pipe)
        bool existed = false;   // an older file was there
        std::unique_ptr<OutputFile> file;
    };
    bool create(Output& output);
    void discard();

    std::vector<Output> outputs_;
    Console& console_;
    bool committed_ = false;
};

// A hidden temporary file beside an output, for what a command must put
// aside before it can write it in order (statistics' per-variant rows come
// after the totals). Removed when it goes, and by the signals that end a run.
class ScratchFile {
public:
    // Beside `output`, or in the temporary folder when `output` is standard
    // output or a device (/dev/null); check ok() before use.
    ScratchFile(const std::string& output, Console& console);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool ok() const { return file_.ok() && fd_ >= 0; }
    void write(std::string_view text) {
        file_.write(text);
        written_ += text.size();
    }
    uint64_t written() const { return written_; }
    // Everything written so far reaches the file; false when it could not (a warning is given).
    bool flush() {
        file_.flush();
        return ok();
    }
    const std::string& path() const { return path_; }
    // Appends everything written so far to `out`; false when it could not
    // be read back (a warning is given).
    bool copy_to(OutputFile& out);
    // Everything written so far, mapped into memory (read only, valid while
    // the file lives); nullptr when that fails (a warning is given).
    const char* map();

private:
    std::string path_;
    int fd_ = -1;  // a reading descriptor of the same file
    OutputFile file_;
    Console& console_;
    uint64_t written_ = 0;
    void* mapped_ = nullptr;
    uint64_t mapped_size_ = 0;
};

// Refuses a run whose outputs would overwrite one of its inputs, or each
// other: the same existing file through any spelling or link, or the same
// path for files not yet there. Each clash gives a warning naming both
// paths; false when there is one.
bool outputs_are_clear(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                       Console& console);
