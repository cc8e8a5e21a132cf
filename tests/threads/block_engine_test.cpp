// The block engine with a small processor of its own: every line comes back
// in input order, header lines in their places, whatever the blocks' sizes
// and whatever order the workers finish in; progress lines at the variants
// each mode names; judgements that throw; lines that end the reading.
// Runs with several workers, so also under TSan.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/block_engine.h"
#include "io/line_reader.h"
#include "test_support.h"
#include "text/fields.h"

namespace {

// Which column header line was in force when a stretch was read.
struct HeaderTag {
    int number = 0;
};

struct Stretch {
    std::vector<std::string> lines;  // "<header number>:<line>"
    int first_number = 0;            // of the stretch's first line, as the processor was told
};

// Every data line is a variant; "stop" ends the reading, "##halt" reads no
// further; "#C" lines start a new header. What is written is recorded, in
// order: "H:" and a header line, "D" and the header number and a data line.
class RecordingProcessor {
public:
    using Header = HeaderTag;
    using Result = Stretch;

    RecordingProcessor() { headers_.push_back(std::make_unique<const Header>()); }

    bool read_header(std::string_view line) {
        if (starts_with(line, "#C")) headers_.push_back(std::make_unique<const Header>(Header{headers_.back()->number + 1}));
        return line != "##halt";
    }
    const Header* header() const { return headers_.back().get(); }

    // Any thread.
    bool judge(engine::Block<Header>& block, Result& result) const {
        result.lines.clear();
        std::string_view line;
        bool first = true;
        while (block.next(line)) {
            if (first && before_judging) before_judging(line);
            first = false;
            if (line == "stop") return true;
            if (line == "throw") throw std::runtime_error("out of memory");
            result.lines.push_back(std::to_string(block.header()->number) + ":" + std::string(line));
        }
        return block.stopped();
    }

    void write_header(std::string_view line) { written.push_back("H:" + std::string(line)); }
    long long take(Result& result) {
        for (const std::string& line : result.lines) written.push_back("D" + line);
        return static_cast<long long>(result.lines.size());
    }

    std::function<void(std::string_view first_line)> before_judging;  // must be safe on any thread
    std::vector<std::string> written;

private:
    std::vector<std::unique_ptr<const Header>> headers_;
};

// What the processor must be shown of `input`, in order: every header line,
// every data line (empty ones too) under the number of the headers before it.
std::vector<std::string> expected_lines(const std::string& input) {
    std::vector<std::string> lines;
    int header = 0;
    std::vector<std::string_view> cut;
    if (input.empty()) return lines;
    split_fields(input, '\n', cut);
    if (!input.empty() && input.back() == '\n') cut.pop_back();
    for (std::string_view line : cut) {
        if (starts_with(line, "##") || starts_with(line, "#C")) {
            if (starts_with(line, "#C")) ++header;
            lines.push_back("H:" + std::string(line));
        } else {
            lines.push_back("D" + std::to_string(header) + ":" + std::string(line));
        }
    }
    return lines;
}

class BlockEngine : public ::testing::Test {
protected:
    engine::Outcome run(const std::string& input, const engine::Options& options,
                        test_support::CapturedConsole& captured) {
        LineReader reader(dir_.write("in.vcf", input), 1);
        return engine::run_blocks(processor_, reader, options, captured.console);
    }
    engine::Outcome run(const std::string& input, const engine::Options& options) {
        return run(input, options, captured_);
    }

    test_support::ScratchDir dir_;
    test_support::CapturedConsole captured_;
    RecordingProcessor processor_;
};

std::string numbered_input(int variants) {
    std::string input = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n";
    for (int i = 1; i <= variants; ++i) input += "chr1\t" + std::to_string(i * 10) + "\tv" + std::to_string(i) + "\n";
    return input;
}

// The ways a block can cut the input: lines that cross a block's end, a line
// longer than a block, the last line without a line end, one line per block
// and the whole file in one block, with header lines among the data lines.
TEST(BlockEngineSplits, EveryLineComesBackInOrderWhateverTheBlocks) {
    const std::string long_line = "chr1\t5\t" + std::string(300, 'x');
    const struct {
        const char* name;
        std::string input;
    } inputs[] = {
        {"header and data", numbered_input(40)},
        {"no line end at the end", numbered_input(3) + "chr1\t99\tlast"},
        {"a line longer than a block", "#CHROM\tPOS\n" + long_line + "\nchr1\t6\ta\n" + long_line},
        {"header lines among the data", "##a\nchr1\t1\n#CHROM\tPOS\nchr1\t2\n\n##late\n#CHROM\tPOS\tS1\nchr1\t3\n##end\n"},
        {"hashes that start no header line", "#CHROM\tPOS\nchr1\t1\tx#y\n#chrom\t2\n#\n\nchr1\t3\t#\n"},
        {"Windows line ends", "##a\r\n#CHROM\tPOS\r\nchr1\t1\r\n\r\nchr1\t2\r\n"},
        {"header lines only", "##a\n#CHROM\tPOS\n"},
        {"empty", ""},
    };
    for (const auto& c : inputs) {
        for (size_t block_size : {size_t{1}, size_t{7}, size_t{64}, engine::kBlockSize}) {
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block_size) + ", threads " +
                             std::to_string(threads));
                test_support::ScratchDir dir;
                test_support::CapturedConsole captured;
                RecordingProcessor processor;
                engine::Options options;
                options.block_size = block_size;
                options.threads = threads;
                LineReader reader(dir.write("in.vcf", c.input), 1);
                const engine::Outcome outcome = engine::run_blocks(processor, reader, options, captured.console);
                const std::vector<std::string> expected = expected_lines(c.input);
                EXPECT_EQ(processor.written, expected);
                EXPECT_EQ(outcome.variants,
                          std::count_if(expected.begin(), expected.end(), [](const std::string& line) { return line[0] == 'D'; }));
                EXPECT_FALSE(outcome.stopped);
                EXPECT_EQ(captured.text(), "");
            }
        }
    }
}

TEST_F(BlockEngine, ResultsComeBackInInputOrderWhateverOrderTheWorkersFinishIn) {
    const std::string input = numbered_input(200);
    // The first stretch is judged only once the fifth one is: a later task
    // finishes before the first.
    std::mutex mutex;
    std::condition_variable last_judged;
    bool last_done = false;
    std::vector<std::string> finished;
    processor_.before_judging = [&](std::string_view first_line) {
        std::unique_lock<std::mutex> lock(mutex);
        if (first_line == "chr1\t10\tv1") last_judged.wait_for(lock, std::chrono::seconds(30), [&] { return last_done; });
        if (first_line == "chr1\t50\tv5") {
            last_done = true;
            last_judged.notify_all();
        }
        finished.emplace_back(first_line);
    };
    engine::Options options;
    options.threads = 3;
    options.block_size = 1;  // one line per stretch
    const engine::Outcome outcome = run(input, options);
    EXPECT_EQ(outcome.variants, 200);
    EXPECT_EQ(processor_.written, expected_lines(input));
    ASSERT_EQ(finished.size(), 200u);
    const auto first = std::find(finished.begin(), finished.end(), "chr1\t10\tv1");
    const auto fifth = std::find(finished.begin(), finished.end(), "chr1\t50\tv5");
    EXPECT_LT(fifth, first) << "the first stretch was not held back";
    EXPECT_EQ(captured_.console.status(), 0);
}

// "\r  Loading and processing ... N variants done ..." on an open line.
std::string progress_line(int variants) {
    const std::string text = "  Loading and processing ... " + std::to_string(variants) + " variants done ...";
    return "\r" + text + std::string(80 - text.size(), ' ');
}

// Each case: the mode, buffer= and the variants of the input, the progress
// lines shown; the same whatever the blocks.
TEST(BlockEngineProgress, LinesAtTheVariantsEachModeNames) {
    using engine::Progress;
    const struct {
        const char* name;
        Progress progress;
        int buffer;
        int variants;
        std::vector<int> shown;
    } cases[] = {
        {"before counting: once the next variant has come", Progress::BeforeCounting, 3, 7, {3, 6}},
        {"before counting: a full last batch shows no line", Progress::BeforeCounting, 3, 6, {3}},
        {"before counting: buffer 0 shows 0 once", Progress::BeforeCounting, 0, 5, {0}},
        {"before counting: no variant, no line", Progress::BeforeCounting, 0, 0, {}},
        {"before counting: negative buffer", Progress::BeforeCounting, -4, 5, {}},
        {"after counting: the last variant counts", Progress::AfterCounting, 3, 6, {3, 6}},
        {"after counting: buffer 0", Progress::AfterCounting, 0, 5, {}},
        {"none", Progress::None, 1, 5, {}},
    };
    for (const auto& c : cases) {
        for (size_t block_size : {size_t{1}, engine::kBlockSize}) {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block_size));
            for (bool quiet : {false, true}) {
                test_support::ScratchDir dir;
                test_support::CapturedConsole captured;
                captured.console.set_quiet(quiet);
                RecordingProcessor processor;
                engine::Options options;
                options.buffer = c.buffer;
                options.threads = 2;
                options.progress = c.progress;
                options.block_size = block_size;
                LineReader reader(dir.write("in.vcf", numbered_input(c.variants)), 1);
                EXPECT_EQ(engine::run_blocks(processor, reader, options, captured.console).variants, c.variants);
                std::string console;
                for (int done : c.shown) console += progress_line(done);
                EXPECT_EQ(captured.text(), quiet ? "" : console);
            }
        }
    }
}

// A clock that moves on by a fixed step each time it is read.
std::chrono::steady_clock::time_point clock_now;
std::chrono::milliseconds clock_step;
std::chrono::steady_clock::time_point stepping_clock() { return clock_now += clock_step; }

// When a person watches (the console is a terminal) and the input is a
// regular file, one line is redrawn with the share read and the time left,
// at most five times a second.
TEST(BlockEngineProgress, OnATerminalOneLineShowsTheShareAndTheTimeLeft) {
    test_support::ScratchDir dir;
    // Three times the reader's first read (4 KB): after the first line, a
    // third is read.
    const std::string line = "chr1\t10\t" + std::string(1000, 'x') + "\n";
    const size_t size = 3 * 4096;
    std::string input;
    while (input.size() + 2 * line.size() < size) input += line;
    input += "chr1\t10\t" + std::string(size - input.size() - 9, 'x') + "\n";
    ASSERT_EQ(input.size(), size);
    LineReader reader(dir.write("in.vcf", input), 1);
    std::string_view first;
    ASSERT_TRUE(reader.next(first));
    int terminal = -1, watcher = -1;
    ASSERT_EQ(openpty(&watcher, &terminal, nullptr, nullptr, nullptr), 0);
    Console console;
    console.write_to(terminal);
    // The next `size` bytes the terminal shows (they may come in several
    // reads; a short wait ends the reading when fewer come).
    auto screen = [&](size_t size) {
        std::string bytes;
        char block[4096];
        while (bytes.size() < size) {
            pollfd ready{watcher, POLLIN, 0};
            if (::poll(&ready, 1, 2000) <= 0) break;
            const ssize_t got = ::read(watcher, block, std::min(sizeof block, size - bytes.size()));
            if (got <= 0) break;
            bytes.append(block, static_cast<size_t>(got));
        }
        return bytes;
    };
    auto open_line = [](const std::string& text) { return "\r  " + text + std::string(78 - text.size(), ' '); };

    clock_now = {};
    clock_step = std::chrono::milliseconds(500);
    engine::ProgressLines lines(engine::Progress::BeforeCounting, 2, "Loading and processing ...", console,
                                &stepping_clock);
    lines.watch(reader);
    lines.advance(10);  // half a second in: no pace yet
    lines.advance(20);  // a second in, a third read: two seconds left
    const std::string expected = open_line("Loading and processing ... 10 variants, 33%") +
                                 open_line("Loading and processing ... 20 variants, 33%, about 2 s left");
    EXPECT_EQ(screen(expected.size()), expected);

    // Faster than five times a second, every other call redraws.
    clock_step = std::chrono::milliseconds(100);
    engine::ProgressLines quick(engine::Progress::None, 2, "Loading data ...", console, &stepping_clock);
    quick.watch(reader);
    for (int i = 0; i < 4; ++i) quick.advance(i);
    const std::string quick_expected = open_line("Loading data ... 33%") + open_line("Loading data ... 33%");
    EXPECT_EQ(screen(quick_expected.size()), quick_expected);
    ::close(watcher);
    ::close(terminal);
}

TEST_F(BlockEngine, AJudgementThatThrowsBecomesOneWarningAndAFailedRun) {
    engine::Options options;
    options.threads = 3;
    options.block_size = 1;
    captured_.console.set_quiet(true);
    const std::string input = "#CHROM\tPOS\nchr1\t1\nthrow\nchr1\t2\nthrow\nchr1\t3\n";
    run(input, options);
    EXPECT_EQ(captured_.console.warnings(), std::vector<std::string>{"2 stretches of lines could not be processed (out of memory)"});
    EXPECT_EQ(captured_.console.status(), 1);
    EXPECT_EQ(processor_.written, (std::vector<std::string>{"H:#CHROM\tPOS", "D1:chr1\t1", "D1:chr1\t2", "D1:chr1\t3"}));
}

// Nothing after the line that ends the reading is written, header lines
// neither, however far the main thread has read ahead.
TEST_F(BlockEngine, AStopEndsTheReadingAtItsLine) {
    std::string input = "#CHROM\tPOS\nchr1\t1\nchr1\t2\nstop\n##after\n";
    for (int i = 0; i < 1000; ++i) input += "chr1\t" + std::to_string(i) + "\n";
    for (size_t block_size : {size_t{1}, engine::kBlockSize}) {
        SCOPED_TRACE(block_size);
        RecordingProcessor processor;
        engine::Options options;
        options.threads = 2;
        options.block_size = block_size;
        LineReader reader(dir_.write("in.vcf", input), 1);
        const engine::Outcome outcome = engine::run_blocks(processor, reader, options, captured_.console);
        EXPECT_TRUE(outcome.stopped);
        EXPECT_EQ(outcome.variants, 2);
        EXPECT_EQ(processor.written, (std::vector<std::string>{"H:#CHROM\tPOS", "D1:chr1\t1", "D1:chr1\t2"}));
    }
    // A header line the processor will not read past ends the reading too,
    // after it: the lines before it are all written.
    RecordingProcessor halting;
    engine::Options options;
    LineReader reader(dir_.write("halt.vcf", "#CHROM\tPOS\nchr1\t1\n##halt\nchr1\t2\n"), 1);
    engine::run_blocks(halting, reader, options, captured_.console);
    EXPECT_EQ(halting.written, (std::vector<std::string>{"H:#CHROM\tPOS", "D1:chr1\t1", "H:##halt"}));
}

TEST_F(BlockEngine, AnInputThatCannotBeReadGivesNothing) {
    for (const std::string& path : {dir_.path("absent.vcf"), dir_.path("")}) {
        SCOPED_TRACE(path);
        RecordingProcessor processor;
        engine::Options options;
        LineReader reader(path, 1);
        const engine::Outcome outcome = engine::run_blocks(processor, reader, options, captured_.console);
        EXPECT_EQ(outcome.variants, 0);
        EXPECT_TRUE(processor.written.empty());
        EXPECT_TRUE(reader.unusable());
    }
    EXPECT_EQ(captured_.text(), "");
    EXPECT_EQ(captured_.console.status(), 0);
}

}  // namespace
