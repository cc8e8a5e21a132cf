// What several test files need: a scratch folder per test, whole-file reads
// and writes, and a console whose text is kept for comparison.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "run/console.h"

namespace test_support {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A folder of the running test's own (ctest runs tests side by side, each in
// its own process), emptied when made and removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "alleq-" + std::to_string(::getpid());
        if (test) name += std::string("-") + test->test_suite_name() + "-" + test->name();
        for (char& c : name)
            if (c == '/') c = '_';  // parameterised test names
        dir_ = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The names of the folder's entries, sorted (hidden ones included).
    std::vector<std::string> list() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes `text` to the file `name` of the folder and returns its path.
    std::string write(const std::string& name, std::string_view text) const {
        write_file(path(name), text);
        return path(name);
    }

private:
    std::filesystem::path dir_;
};

// A console writing to an unnamed file instead of standard output; text()
// gives every byte written so far.
class CapturedConsole {
public:
    CapturedConsole() : file_(std::tmpfile()) {
        if (!file_) ADD_FAILURE() << "no temporary file for the console";
        else console.write_to(fileno(file_));
    }
    ~CapturedConsole() {
        if (file_) std::fclose(file_);
    }
    CapturedConsole(const CapturedConsole&) = delete;
    CapturedConsole& operator=(const CapturedConsole&) = delete;

    std::string text() const {
        std::string bytes;
        if (!file_) return bytes;
        const int fd = fileno(file_);
        char block[4096];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd, block, sizeof block, at);
            if (got <= 0) break;
            bytes.append(block, static_cast<size_t>(got));
            at += got;
        }
        return bytes;
    }

    Console console;

private:
    std::FILE* file_;
};

}  // namespace test_support
