// Golden-file tests of the real binary. Every folder under cases/ that holds
// an `args` file is one case:
//   args             the words after the program name, one per line
//   in/              optional: copied into the empty working folder
//   expected/stdout  the whole standard output (the elapsed seconds masked)
//   expected/status  optional: the exit status (0 when absent)
//   expected/stderr  optional: the standard error (empty when absent)
//   expected/files/  every file the run creates or changes, byte for byte (the
//                    date of a VCF's "##alleq_...Command=" line masked)
// The shared fixtures folder is copied to fixtures/ in the working folder.
// ALLEQ_UPDATE_GOLDEN=1 rewrites expected/ from the actual run (review the diff!).

#include <gtest/gtest.h>

#include "run_alleq.h"
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using cli_test::mask_elapsed;
using cli_test::read_file;

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::error_code error;
        if (it->is_regular_file(error)) files[fs::relative(it->path(), root).string()] = read_file(it->path());
    }
    return files;
}

std::vector<std::string> read_args(const fs::path& path) {
    std::vector<std::string> words;
    std::ifstream in(path);
    std::string word;
    while (std::getline(in, word)) words.push_back(word);
    return words;
}

// Shows where two texts first differ, with control characters made visible.
std::string first_difference(const std::string& expected, const std::string& actual) {
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    auto visible = [](const std::string& text, size_t at) {
        size_t from = at > 60 ? at - 60 : 0;
        std::string shown;
        for (char c : text.substr(from, 120)) {
            if (c == '\r') shown += "\\r";
            else if (c == '\n') shown += "\\n";
            else if (c == '\t') shown += "\\t";
            else shown += c;
        }
        return shown;
    };
    std::ostringstream message;
    message << "first difference at byte " << i << "\n  expected: ..." << visible(expected, i) << "...\n  actual:   ..."
            << visible(actual, i) << "...";
    return message.str();
}

// The date of the lines that say what wrote a VCF differs from run to run:
// shown as <date>.
std::string mask_date(const std::string& text) {
    static const std::regex date("(##alleq_[A-Za-z]+Command=[^\n]*; Date=)[^\n]*");
    return std::regex_replace(text, date, "$1<date>");
}

class CliCase : public ::testing::TestWithParam<std::string> {};

TEST_P(CliCase, MatchesGoldenFiles) {
    const fs::path case_dir = fs::path(CLI_CASES_DIR) / GetParam();
    const fs::path expected_dir = case_dir / "expected";
    const fs::path run_root = fs::temp_directory_path() / ("alleq-cli-" + std::to_string(getpid()));
    const fs::path work = run_root / GetParam();
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(CLI_FIXTURES_DIR, work / "fixtures", fs::copy_options::recursive);
    if (fs::exists(case_dir / "in")) fs::copy(case_dir / "in", work, fs::copy_options::recursive);

    const auto before = snapshot(work);
    const cli_test::Output result = cli_test::run_alleq(ALLEQ_BINARY, read_args(case_dir / "args"), work);
    auto after = snapshot(work);
    std::map<std::string, std::string> produced;
    for (auto& [name, content] : after) {
        auto old = before.find(name);
        if (old == before.end() || old->second != content) produced[name] = mask_date(content);
    }

    if (std::getenv("ALLEQ_UPDATE_GOLDEN")) {
        fs::remove_all(expected_dir);
        write_file(expected_dir / "stdout", mask_elapsed(result.out));
        if (result.status != 0) write_file(expected_dir / "status", std::to_string(result.status) + "\n");
        if (!result.err.empty()) write_file(expected_dir / "stderr", result.err);
        for (auto& [name, content] : produced) write_file(expected_dir / "files" / name, content);
        fs::create_directories(expected_dir / "files");
    }

    int expected_status = 0;
    if (fs::exists(expected_dir / "status")) expected_status = std::stoi(read_file(expected_dir / "status"));
    EXPECT_EQ(result.status, expected_status) << "stderr:\n" << result.err;

    std::string expected_err = fs::exists(expected_dir / "stderr") ? read_file(expected_dir / "stderr") : "";
    EXPECT_EQ(result.err, expected_err);

    std::string expected_out = read_file(expected_dir / "stdout");
    std::string actual_out = mask_elapsed(result.out);
    EXPECT_EQ(actual_out, expected_out) << first_difference(expected_out, actual_out);

    std::map<std::string, std::string> expected_files;
    if (fs::exists(expected_dir / "files")) expected_files = snapshot(expected_dir / "files");
    for (auto& [name, content] : expected_files) {
        auto found = produced.find(name);
        if (found == produced.end()) {
            ADD_FAILURE() << "expected output file not written: " << name;
            continue;
        }
        EXPECT_EQ(found->second, content) << name << ": " << first_difference(content, found->second);
    }
    for (auto& [name, content] : produced)
        if (!expected_files.count(name)) ADD_FAILURE() << "unexpected file written: " << name;

    if (!HasFailure()) {
        fs::remove_all(work);
        // Drop the emptied parents too; a failed case keeps its folder to look at.
        std::error_code ignored;
        for (fs::path up = work.parent_path(); up != run_root.parent_path(); up = up.parent_path())
            if (!fs::remove(up, ignored)) break;
    }
}

std::vector<std::string> find_cases() {
    std::vector<std::string> cases;
    const fs::path root = CLI_CASES_DIR;
    if (!fs::exists(root)) return cases;
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() == "args")
            cases.push_back(fs::relative(entry.path().parent_path(), root).string());
    std::sort(cases.begin(), cases.end());
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Golden, CliCase, ::testing::ValuesIn(find_cases()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CliCase);
