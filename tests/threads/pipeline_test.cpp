// The batch pipeline with a small command of its own: batch boundaries and
// flush points, ordering by (POS, variant number), header routing, and the
// lines it cannot use. Runs with several workers, so also under TSan.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "output_file.h"
#include "pipeline.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

// Results for the main output, keyed by batch::result_key so the pipeline can find each variant's
// line; SetUp clears it so every test starts empty.
batch::ResultMap first_results;
// A copy of each result with "second " in front, read only by a plan that adds a second output
// file.
batch::ResultMap second_results;
// Change-log entries, filled only for lines whose text contains "\tlog", as "<pos>\tS1\t<line>\n";
// a plan reads it only when change_log points here.
batch::ChangeLog test_log;

// Stores "<variant number>:<line>" in the first map and, for a line whose ID
// is "log", a change-log entry; a line without an ID column is too short.
int store_task(batch::TaskRecord record) {
    // A usable line needs at least two tabs (CHROM, POS, ID): "chr1\t7" has one, so it returns
    // kTaskTooFewColumns, which the pipeline counts in its "too few columns" warning.
    size_t tabs = 0;
    for (char c : record.line) tabs += c == '\t';
    if (tabs < 2) return batch::kTaskTooFewColumns;
    // The variant number in front shows which number the pipeline gave each line: variant 2
    // "chr2\t100\tb" is stored as "2:chr2\t100\tb".
    std::string stored = std::to_string(record.variant_number) + ":" + std::string(record.line);
    // Tasks run on several workers at once, so all three maps are written under the lock.
    std::lock_guard<std::mutex> lock(mtx);
    first_results[batch::result_key(record)] = stored;
    second_results[batch::result_key(record)] = "second " + stored;
    // Matches an ID column that begins with "log", such as "log-first".
    if (record.line.find("\tlog") != std::string::npos)
        test_log[batch::result_key(record)] = std::to_string(record.pos) + "\tS1\t" + std::string(record.line) + "\n";
    return batch::kTaskDone;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that is absent or empty reads as an empty string, which the test for an input that
    // must open relies on.
    text << in.rdbuf();
    return text.str();
}

// The console text without the padding and carriage returns of screen_message.
std::string plain(const std::string& console) {
    std::string out;
    std::string line;
    for (char c : console) {
        // A '\r' ends one progress state: its padding is stripped and it is closed with '|', and
        // an empty state is dropped; a '\n' always keeps its line, even an empty one.
        if (c == '\r' || c == '\n') {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty() || c == '\n') out += line + (c == '\n' ? "\n" : "|");
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last '\r' or '\n' is kept with its padding, so the 52 spaces before "error"
    // survive.
    return out + line;
}

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests set global settings (buffer, v_chr, v_input and the like), so they are reset
        // before and after each test.
        reset_settings();
        first_results.clear();
        second_results.clear();
        test_log.clear();
        // The process id and test name keep parallel runs and tests out of each other's directory;
        // remove_all clears what an earlier aborted run left behind.
        dir_ = fs::temp_directory_path() / ("alleq-pipeline-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        v_input = (dir_ / "in.vcf").string();
        v_output = (dir_ / "out.vcf").string();
        // Three workers let tasks finish out of order, which the ordering checks need.
        v_threads = 3;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        reset_settings();
    }

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the pipeline opens it.
    void write_input(const std::string& text) { std::ofstream(v_input, std::ios::binary) << text; }

    // One output, filled from first_results; the record is moved into a mutable task so the task
    // owns its line when it runs later on a worker.
    batch::BatchPlan plan(batch::FlushPoint point) {
        batch::BatchPlan p;
        p.title_word = "test";
        p.flush_point = point;
        p.outputs = {{v_output, &first_results}};
        p.make_task = [](batch::TaskRecord&& record) -> batch::Task {
            return [record = std::move(record)]() mutable { return store_task(std::move(record)); };
        };
        return p;
    }

    // Runs the pipeline and returns the console text.
    std::string run(batch::BatchPlan& p, bool* result = nullptr) {
        ::testing::internal::CaptureStdout();
        // The pipeline prints its progress to stdout; it is captured here and flattened by plain.
        bool ok = batch::run_batch_pipeline(p);
        if (result) *result = ok;
        return plain(::testing::internal::GetCapturedStdout());
    }

    fs::path dir_;
};

const char* const kHeader = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n";

TEST_F(PipelineTest, BatchesOfBufferVariantsSortedByPositionThenInputOrder) {
    // Two chromosomes interleave by POS within a batch; two variants at one
    // POS both survive, in input order.
    write_input(std::string(kHeader) +
                "chr1\t300\ta\n"
                "chr2\t100\tb\n"
                "\n"
                "chr1\t200\tc\n"
                "chr2\t200\td\n"
                "chr1\t50\te\n");
    // The blank line is not a variant, so the five lines make batches of 3 and 2; each is sorted
    // by POS alone, whatever the chromosome: a(300), b(100), c(200) become b, c, a, and d(200),
    // e(50) become e, d.
    buffer = 3;
    batch::BatchPlan p = plan(batch::FlushPoint::BeforeCounting);
    int variants = 0;
    p.variant_counter = &variants;
    const std::string console = run(p);
    EXPECT_EQ(console,
              "\n"
              "alleq::test\n"
              "  Loading and processing ...|  Loading and processing ... 3 variants done ...|"
              "  Loading and processing ... done\n");
    EXPECT_EQ(read_file(v_output),
              "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n"
              "2:chr2\t100\tb\n"
              "3:chr1\t200\tc\n"
              "1:chr1\t300\ta\n"
              "5:chr1\t50\te\n"
              "4:chr2\t200\td\n");
    EXPECT_EQ(variants, 5);
    EXPECT_EQ(count_total, 5);
}

// All three share POS 100, so only their variant numbers 1, 2 and 3 decide the order, in the
// results and in the change log alike.
TEST_F(PipelineTest, EqualPositionsKeepInputOrderInResultsAndChangeLog) {
    write_input(std::string(kHeader) +
                "chr1\t100\tlog-first\n"
                "chr2\t100\tlog-second\n"
                "chr3\t100\tlog-third\n");
    batch::BatchPlan p = plan(batch::FlushPoint::BeforeCounting);
    p.change_log = &test_log;
    p.change_log_path = v_output + ".log";
    run(p);
    EXPECT_EQ(read_file(v_output),
              "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n"
              "1:chr1\t100\tlog-first\n"
              "2:chr2\t100\tlog-second\n"
              "3:chr3\t100\tlog-third\n");
    EXPECT_EQ(read_file(v_output + ".log"),
              "100\tS1\tchr1\t100\tlog-first\n"
              "100\tS1\tchr2\t100\tlog-second\n"
              "100\tS1\tchr3\t100\tlog-third\n");
}

TEST_F(PipelineTest, FlushAfterCountingMakesTheFirstBatchOneShorter) {
    std::string input = kHeader;
    for (int pos = 1; pos <= 7; ++pos) input += "chr1\t" + std::to_string(pos) + "\tx\n";
    write_input(input);
    buffer = 3;
    batch::BatchPlan p = plan(batch::FlushPoint::AfterCounting);
    // Numbering carries on from first_variant_number, so the line at POS 1 is variant 2: hence pos
    // + 1 below.
    p.first_variant_number = 1;
    const std::string console = run(p);
    // Flushes before variants 3 and 6 are queued: batches of 2, 3 and 2.
    EXPECT_EQ(console,
              "\n"
              "alleq::test\n"
              "  Loading and processing ...|  Loading and processing ... 3 variants done ...|"
              "  Loading and processing ... 6 variants done ...|  Loading and processing ... done\n");
    std::string expected = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n";
    for (int pos = 1; pos <= 7; ++pos) expected += std::to_string(pos + 1) + ":chr1\t" + std::to_string(pos) + "\tx\n";
    EXPECT_EQ(read_file(v_output), expected);
    EXPECT_EQ(count_total, 7);
}

// With FlushPoint::Never, buffer 1 brings no flush and no progress line; count_total still counts
// all three data lines although v_chr keeps only the two chr1 ones, which get numbers 1 and 2.
TEST_F(PipelineTest, NeverFlushingCountsEveryDataLineAndShowsNoProgress) {
    write_input(std::string(kHeader) + "chr1\t1\ta\nchr2\t2\tb\nchr1\t3\tc\n");
    buffer = 1;
    v_chr = "chr1";
    batch::BatchPlan p = plan(batch::FlushPoint::Never);
    p.count_every_data_line = true;
    const std::string console = run(p);
    EXPECT_EQ(console, "\nalleq::test\n  Loading and processing ...|  Loading and processing ... done\n");
    EXPECT_EQ(count_total, 3);
    EXPECT_EQ(read_file(v_output), "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\n1:chr1\t1\ta\n2:chr1\t3\tc\n");
}

TEST_F(PipelineTest, HeaderRoutingIsUpToTheCommand) {
    write_input("##keep\n##drop\n#CHROM\tPOS\tID\tFORMAT\tS1\nchr1\t5\ta\n##late\nchr1\t6\tb\n");
    buffer = 1;
    batch::BatchPlan p = plan(batch::FlushPoint::BeforeCounting);
    p.outputs.push_back({v_output + ".second", &second_results});
    std::string column_header;
    int format_index = -1;
    p.keep_header_line = [&](std::string_view line, bool is_column_header) {
        if (is_column_header) column_header = std::string(line);
        // The column header is held back here and written by write_header after every other kept
        // line, even "##late", which comes after the first data line.
        return line != "##drop" && !is_column_header;
    };
    p.on_column_header = [&](const batch::ColumnHeader& header) { format_index = header.format_index; };
    // The first file gets the kept lines, then the held-back column header
    // once; the second file gets no header at all.
    p.write_header = [&](const std::vector<std::string>& lines, const std::vector<OutputFile*>& files) {
        ASSERT_EQ(files.size(), 2u);
        for (const std::string& line : lines) files[0]->write_line(line);
        // It is cleared once written, so a further call to write_header does not repeat it.
        if (!column_header.empty()) files[0]->write_line(column_header);
        column_header.clear();
    };
    run(p);
    // FORMAT is the fourth column, index 3 counting CHROM as 0.
    EXPECT_EQ(format_index, 3);
    EXPECT_EQ(read_file(v_output), "##keep\n##late\n#CHROM\tPOS\tID\tFORMAT\tS1\n1:chr1\t5\ta\n2:chr1\t6\tb\n");
    EXPECT_EQ(read_file(v_output + ".second"), "second 1:chr1\t5\ta\nsecond 2:chr1\t6\tb\n");
}

TEST_F(PipelineTest, LinesWithoutAUsablePositionOrColumnsAreCountedInOneWarning) {
    write_input(std::string(kHeader) +
                "chr1\tabc\tx\n"   // POS is the key: no number, no place
                "chr1\n"           // no POS at all
                "chr1\t7\n"        // too few columns for the task
                "chr1\t8\tok\n");
    batch::BatchPlan p = plan(batch::FlushPoint::BeforeCounting);
    int variants = 0;
    p.variant_counter = &variants;
    run(p);
    // The good line is variant 2 because the short line took number 1; the two lines without a
    // numeric POS took none.
    EXPECT_EQ(read_file(v_output), std::string(kHeader) + "2:chr1\t8\tok\n");
    EXPECT_EQ(warnings, (std::vector<std::string>{"1 data line skipped: too few columns",
                                                  "2 data lines skipped: POS missing or not a number"}));
    EXPECT_EQ(variants, 2);  // the short line had been handed to a task
}

TEST_F(PipelineTest, InputThatMustOpenPrintsErrorAndStops) {
    v_input = (dir_ / "absent.vcf").string();
    batch::BatchPlan p = plan(batch::FlushPoint::AfterCounting);
    p.input_must_open = true;
    bool ok = true;
    const std::string console = run(p, &ok);
    EXPECT_FALSE(ok);
    // On failure the status "error" follows the padding with no newline, and the output file stays
    // empty.
    EXPECT_EQ(console, "\nalleq::test\n  Loading and processing ..." + std::string(52, ' ') + "error");
    EXPECT_EQ(read_file(v_output), "");
}

TEST_F(PipelineTest, ATaskThatThrowsBecomesAWarningNotACrash) {
    write_input(std::string(kHeader) + "chr1\t1\ta\nchr1\t2\tb\n");
    batch::BatchPlan p = plan(batch::FlushPoint::BeforeCounting);
    // The task for POS 2 throws; the pipeline catches it, turns it into one warning and sets
    // run_status to 1.
    p.make_task = [](batch::TaskRecord&& record) -> batch::Task {
        return [pos = record.pos]() -> int {
            if (pos == 2) throw std::runtime_error("out of memory");
            return batch::kTaskDone;
        };
    };
    run(p);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "1 variant could not be processed (out of memory)");
    EXPECT_EQ(run_status, 1);
}

}  // namespace
