// Running the real binary from the command-line tests, and what their
// expectations are made of.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The elapsed seconds differ from run to run: show them as 0.000000.
inline std::string mask_elapsed(const std::string& text) {
    static const std::regex elapsed("Elapsed time: [0-9]+\\.[0-9]{6} s *");
    static const std::string masked = "Elapsed time: 0.000000 s" + std::string(80 - 2 - 24, ' ');
    return std::regex_replace(text, elapsed, masked);
}

struct Output {
    int status = -1;          // the exit status, or 128 + the signal
    bool signalled = false;   // ended by a signal it did not handle
    std::string out;          // as written, elapsed time not masked
    std::string err;
};

// Starts `binary words...` in `directory`, standard input read from `input`
// (a file there, or /dev/null), standard output and error written beside
// the directory; `prepare` runs in the child just before the program.
inline pid_t start_alleq(const std::string& binary, const std::vector<std::string>& words,
                         const std::filesystem::path& directory, const std::string& input = "",
                         const std::function<void()>& prepare = nullptr) {
    const std::filesystem::path out_path = directory.string() + ".stdout";
    const std::filesystem::path err_path = directory.string() + ".stderr";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (prepare) prepare();
        std::string program = binary;
        std::vector<std::string> copies = words;
        std::vector<char*> argv{program.data()};
        for (std::string& word : copies) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// Waits for a run started in `directory` and collects what it wrote.
inline Output finish_alleq(pid_t child, const std::filesystem::path& directory) {
    const std::filesystem::path out_path = directory.string() + ".stdout";
    const std::filesystem::path err_path = directory.string() + ".stderr";
    Output result;
    int raw = 0;
    waitpid(child, &raw, 0);
    result.signalled = WIFSIGNALED(raw);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return result;
}

inline Output run_alleq(const std::string& binary, const std::vector<std::string>& words,
                        const std::filesystem::path& directory, const std::string& input = "",
                        const std::function<void()>& prepare = nullptr) {
    return finish_alleq(start_alleq(binary, words, directory, input, prepare), directory);
}

// A command line written as one text, cut at its spaces.
inline std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// A closed console line as alleq writes it: padded to 80 columns, or whole
// when longer (warnings).
inline std::string console_line(const std::string& text) {
    std::string line = "\r" + text;
    if (text.size() < 80) line.append(80 - text.size(), ' ');
    return line + "\n";
}

inline std::string warning_lines(const std::vector<std::string>& warnings) {
    std::string out;
    for (size_t i = 0; i < warnings.size(); ++i)
        out += console_line((i == 0 ? "  Warnings: " : "            ") + warnings[i]);
    return out;
}

// A fresh folder for one test, holding a copy of the fixtures in `fixtures`;
// removed afterwards unless the test failed.
class WorkDir {
public:
    WorkDir(const std::string& suite, const std::string& name, const std::filesystem::path& fixtures)
        : path_(std::filesystem::temp_directory_path() / ("alleq-" + suite + "-" + std::to_string(getpid())) /
                name) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        for (auto& entry : std::filesystem::directory_iterator(fixtures))
            std::filesystem::copy_file(entry.path(), path_ / entry.path().filename());
    }
    ~WorkDir() {
        if (::testing::Test::HasFailure()) return;
        std::filesystem::remove_all(path_);
        // The process's folder goes too once it is empty (ctest runs each test in a process of its own).
        std::error_code ignored;
        std::filesystem::remove(path_.parent_path(), ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

    // Every file's bytes (links as the bytes they lead to), hidden ones too.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (auto& entry : std::filesystem::directory_iterator(path_))
            files[entry.path().filename().string()] = read_file(entry.path());
        return files;
    }
    // The names of the hidden files (temporaries).
    std::vector<std::string> hidden() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(path_))
            if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

}  // namespace cli_test
