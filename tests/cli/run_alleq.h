// Running the real binary from the command-line tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
    int status = -1;  // the exit status, or 128 + the signal
    std::string out;  // as written, elapsed time not masked
    std::string err;
};

// Runs `binary words...` in `directory` with no standard input.
inline Output run_alleq(const std::string& binary, const std::vector<std::string>& words,
                        const std::filesystem::path& directory) {
    const std::filesystem::path out_path = directory.string() + ".stdout";
    const std::filesystem::path err_path = directory.string() + ".stderr";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null_in = open("/dev/null", O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(null_in, 0);
        std::string program = binary;
        std::vector<std::string> copies = words;
        std::vector<char*> argv{program.data()};
        for (std::string& word : copies) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    Output result;
    int raw = 0;
    waitpid(child, &raw, 0);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return result;
}

}  // namespace cli_test
