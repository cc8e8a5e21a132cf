// The per-variant engine with a small command of its own: results in input
// order whatever order the workers finish in, batches and progress lines at
// each flush point, judgements that throw, and inputs that cannot be read.
// Runs with several workers, so also under TSan.
#include <gtest/gtest.h>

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

#include "engine/variant_engine.h"
#include "io/line_reader.h"
#include "test_support.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

// Which column header line was in force when a variant was queued.
struct HeaderTag {
    int number = 0;
};

struct Judged {
    int number = 0;
    int pos = 0;
    int header = 0;
    std::string line;
    bool nul_after = false;
};

// Data lines are "CHROM<tab>POS<tab>...": every one is queued, "stop" ends
// the reading, "#" lines are skipped ("#C" ones start a new header).
class RecordingCommand {
public:
    using Header = HeaderTag;
    using Result = Judged;

    RecordingCommand() { headers_.push_back(std::make_unique<const Header>()); }

    engine::Admission<Header> admit(std::string_view line) {
        ++admitted;
        if (starts_with(line, "#C")) headers_.push_back(std::make_unique<const Header>(Header{headers_.back()->number + 1}));
        if (line.empty() || line[0] == '#') return engine::Admission<Header>::skip();
        if (line == "stop") return engine::Admission<Header>::stop();
        std::vector<std::string_view> columns;
        split_leading_fields(line, '\t', 2, columns);
        int pos = 0;
        if (columns.size() == 2) read_int(columns[1], pos);
        return engine::Admission<Header>::queue(pos, headers_.back().get());
    }

    // Any thread.
    void judge(const engine::Variant<Header>& variant, Result& result) const {
        if (before_judging) before_judging(variant);
        result.number = variant.number;
        result.pos = variant.pos;
        result.header = variant.header->number;
        result.line.assign(variant.line);
        result.nul_after = variant.line.data()[variant.line.size()] == '\0';
    }

    void close_batch() { closed.push_back(admitted); }
    void before_results() {
        batches.push_back(0);
        written_when.push_back(admitted);
    }

    void take(Result& result) {
        ++batches.back();
        taken.push_back(result);
    }

    std::function<void(const engine::Variant<Header>&)> before_judging;  // must be safe on any thread
    int admitted = 0;
    std::vector<int> closed;        // lines admitted when each batch was closed
    std::vector<int> written_when;  // lines admitted when each batch was written
    std::vector<int> batches;  // results taken after each flush
    std::vector<Judged> taken;

private:
    std::vector<std::unique_ptr<const Header>> headers_;
};

// "\r  Loading and processing ... N variants done ..." on an open line.
std::string progress_line(int variants) {
    const std::string text = "  Loading and processing ... " + std::to_string(variants) + " variants done ...";
    return "\r" + text + std::string(80 - text.size(), ' ');
}

std::string numbered_input(int variants) {
    std::string input = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n";
    for (int i = 1; i <= variants; ++i) input += "chr1\t" + std::to_string(i * 10) + "\tv" + std::to_string(i) + "\n";
    return input;
}

class VariantEngine : public ::testing::Test {
protected:
    engine::Outcome run(const std::string& input, const engine::Options& options) {
        return run_path(dir_.write("in.vcf", input), options);
    }
    engine::Outcome run_path(const std::string& path, const engine::Options& options) {
        LineReader reader(path, 1);
        return engine::run_variants(command_, reader, options, captured_.console);
    }

    test_support::ScratchDir dir_;
    test_support::CapturedConsole captured_;
    RecordingCommand command_;
};

TEST_F(VariantEngine, ResultsComeBackInInputOrderWhateverOrderTheWorkersFinishIn) {
    // POS falls, two variants share one, a header line comes between, and
    // one line is longer than a block of the batch's copy.
    std::string input = "#CHROM\tPOS\tID\n";
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
        if (i == 50) input += "##between\n#CHROM\tPOS\tID\tS1\n";
        std::string line = "chr1\t" + std::to_string(i == 31 ? 1000 - 30 * 10 : 1000 - i * 10) + "\tv" + std::to_string(i);
        if (i == 70) line += "\t" + std::string(5 << 20, 'x');
        lines.push_back(line);
        input += line + "\n";
    }
    // The first variant is judged only once the last one is: the last task
    // finishes before the first.
    std::mutex mutex;
    std::condition_variable last_judged;
    bool last_done = false;
    std::vector<int> finished;
    command_.before_judging = [&](const engine::Variant<HeaderTag>& variant) {
        std::unique_lock<std::mutex> lock(mutex);
        if (variant.number == 1) last_judged.wait_for(lock, std::chrono::seconds(30), [&] { return last_done; });
        if (variant.number == 100) {
            last_done = true;
            last_judged.notify_all();
        }
        finished.push_back(variant.number);
    };
    engine::Options options;
    options.threads = 3;
    const engine::Outcome outcome = run(input, options);

    EXPECT_EQ(outcome.variants, 100);
    EXPECT_FALSE(outcome.unreadable);
    ASSERT_EQ(finished.size(), 100u);
    const auto first = std::find(finished.begin(), finished.end(), 1);
    const auto last = std::find(finished.begin(), finished.end(), 100);
    EXPECT_LT(last, first) << "the first variant was not held back";
    ASSERT_EQ(command_.taken.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const Judged& judged = command_.taken[static_cast<size_t>(i)];
        EXPECT_EQ(judged.number, i + 1);
        EXPECT_EQ(judged.pos, i == 31 ? 700 : 1000 - i * 10);
        EXPECT_EQ(judged.header, i < 50 ? 1 : 2);
        EXPECT_EQ(judged.line, lines[static_cast<size_t>(i)]) << i;
        EXPECT_TRUE(judged.nul_after) << i;
    }
    EXPECT_EQ(command_.batches, std::vector<int>{100});
    EXPECT_EQ(captured_.text(), "");
    EXPECT_EQ(captured_.console.status(), 0);
}

// Each case: the options, the variants of the input, the results taken at
// each flush and the progress lines shown.
TEST(VariantEngineFlushes, BatchesAndProgressLinesAtEachFlushPoint) {
    using engine::FlushPoint;
    const struct {
        const char* name;
        FlushPoint flush_point;
        int buffer;
        int first_variant_number;
        int variants;
        std::vector<int> batches;
        std::vector<int> progress;
    } cases[] = {
        {"every batch holds buffer", FlushPoint::BeforeCounting, 3, 0, 5, {3, 2}, {3}},
        {"a full last batch shows no line", FlushPoint::BeforeCounting, 3, 0, 6, {3, 3}, {3}},
        {"after counting: the first batch is one shorter", FlushPoint::AfterCounting, 3, 1, 7, {2, 3, 2}, {3, 6}},
        {"the count starts at the first variant number", FlushPoint::AfterCounting, 3, 0, 7, {2, 3, 2}, {2, 5}},
        {"never: one batch, no line", FlushPoint::Never, 1, 0, 5, {5}, {}},
        // buffer <= 0 is one batch; before counting, buffer 0 flushes the
        // empty batch ahead of the first variant.
        {"buffer 0 before counting", FlushPoint::BeforeCounting, 0, 0, 5, {0, 5}, {0}},
        {"negative buffer before counting", FlushPoint::BeforeCounting, -4, 0, 5, {5}, {}},
        {"buffer 0 after counting", FlushPoint::AfterCounting, 0, 1, 5, {5}, {}},
        {"negative buffer after counting", FlushPoint::AfterCounting, -4, 1, 5, {5}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool quiet : {false, true}) {
            test_support::ScratchDir dir;
            test_support::CapturedConsole captured;
            captured.console.set_quiet(quiet);
            RecordingCommand command;
            engine::Options options;
            options.buffer = c.buffer;
            options.threads = 2;
            options.flush_point = c.flush_point;
            options.first_variant_number = c.first_variant_number;
            LineReader reader(dir.write("in.vcf", numbered_input(c.variants)), 1);
            const engine::Outcome outcome = engine::run_variants(command, reader, options, captured.console);
            EXPECT_EQ(outcome.variants, c.variants);
            EXPECT_EQ(command.batches, c.batches);
            // A batch is written once the next one is closed (the last one at
            // the end), so that it is judged while the one before is written.
            ASSERT_EQ(command.closed.size(), c.batches.size());
            std::vector<int> written_when = command.closed;
            written_when.erase(written_when.begin());
            written_when.push_back(command.admitted);
            EXPECT_EQ(command.written_when, written_when);
            std::string console;
            for (int done : c.progress) console += progress_line(done);
            EXPECT_EQ(captured.text(), quiet ? "" : console);
            ASSERT_EQ(command.taken.size(), static_cast<size_t>(c.variants));
            for (int i = 0; i < c.variants; ++i)
                EXPECT_EQ(command.taken[static_cast<size_t>(i)].number, c.first_variant_number + i + 1);
        }
    }
}

// Without flushes the batch's copies would grow with the input: the engine
// catches up now and then, without a progress line.
TEST_F(VariantEngine, NeverFlushingStillBoundsTheBatch) {
    engine::Options options;
    options.threads = 2;
    options.flush_point = engine::FlushPoint::Never;
    EXPECT_EQ(run(numbered_input(10000), options).variants, 10000);
    EXPECT_GT(command_.batches.size(), 1u);
    int taken = 0;
    for (int batch : command_.batches) taken += batch;
    EXPECT_EQ(taken, 10000);
    for (size_t i = 0; i < command_.taken.size(); ++i) EXPECT_EQ(command_.taken[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(captured_.text(), "");
}

TEST_F(VariantEngine, AJudgementThatThrowsBecomesOneWarningAndAFailedRun) {
    const struct {
        const char* name;
        std::vector<int> throwing;  // variant numbers
        bool standard;              // a std::exception, else an int
        std::string warning;
    } cases[] = {
        {"one", {2}, true, "1 variant could not be processed (out of memory: 2)"},
        {"in two batches, the first one named", {5, 2}, true, "2 variants could not be processed (out of memory: 2)"},
        {"not a std::exception", {3}, false, "1 variant could not be processed (unknown error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::CapturedConsole captured;
        captured.console.set_quiet(true);
        RecordingCommand command;
        command.before_judging = [&c](const engine::Variant<HeaderTag>& variant) {
            for (int number : c.throwing) {
                if (variant.number != number) continue;
                if (!c.standard) throw number;
                throw std::runtime_error("out of memory: " + std::to_string(number));
            }
        };
        engine::Options options;
        options.buffer = 3;
        options.threads = 3;
        LineReader reader(dir_.write("in.vcf", numbered_input(6)), 1);
        const engine::Outcome outcome = engine::run_variants(command, reader, options, captured.console);
        EXPECT_EQ(outcome.variants, 6);
        EXPECT_EQ(captured.console.warnings(), std::vector<std::string>{c.warning});
        EXPECT_EQ(captured.console.status(), 1);
        std::vector<int> taken;
        for (const Judged& judged : command.taken) taken.push_back(judged.number);
        std::vector<int> expected;
        for (int number = 1; number <= 6; ++number)
            if (std::find(c.throwing.begin(), c.throwing.end(), number) == c.throwing.end()) expected.push_back(number);
        EXPECT_EQ(taken, expected);
    }
}

TEST_F(VariantEngine, StopEndsTheReading) {
    engine::Options options;
    options.threads = 2;
    const engine::Outcome outcome = run("chr1\t1\ta\nchr1\t2\tb\nstop\nchr1\t3\tc\n", options);
    EXPECT_EQ(outcome.variants, 2);
    EXPECT_EQ(command_.admitted, 3);
    EXPECT_EQ(command_.batches, std::vector<int>{2});
}

// A path that cannot be read: with stop_if_unreadable nothing is flushed;
// without, the run ends as for an empty input.
TEST_F(VariantEngine, InputThatCannotBeReadStopsBeforeAnyFlushWhenAsked) {
    for (const std::string& path : {dir_.path("absent.vcf"), dir_.path("")}) {
        SCOPED_TRACE(path);
        engine::Options options;
        options.stop_if_unreadable = true;
        RecordingCommand stopping;
        LineReader reader(path, 1);
        const engine::Outcome stopped = engine::run_variants(stopping, reader, options, captured_.console);
        EXPECT_TRUE(stopped.unreadable);
        EXPECT_EQ(stopped.variants, 0);
        EXPECT_TRUE(stopping.batches.empty());

        options.stop_if_unreadable = false;
        RecordingCommand going_on;
        LineReader again(path, 1);
        const engine::Outcome outcome = engine::run_variants(going_on, again, options, captured_.console);
        EXPECT_FALSE(outcome.unreadable);
        EXPECT_EQ(going_on.batches, std::vector<int>{0});
        EXPECT_TRUE(again.failed());
    }
    EXPECT_EQ(captured_.text(), "");
    EXPECT_TRUE(captured_.console.warnings().empty());
    EXPECT_EQ(captured_.console.status(), 0);
}

}  // namespace
