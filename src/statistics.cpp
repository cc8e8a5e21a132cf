// statistics: counts homozygous, heterozygous and missing genotypes per
// variant and per sample, one task per variant on the worker pool, and writes
// them as a plain-text report once every variant is counted.

#include "statistics.h"

#include <charconv>
#include <cstring>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ThreadPool.h"
#include "commands.h"
#include "functions.h"
#include "output_file.h"
#include "settings.h"
#include "text_numbers.h"
#include "vcf_input.h"
#include "vcf_reader.h"

namespace {

// Process-wide state of the command. Tasks write what `mtx` guards, and the
// counts of their own variant in its slot (see Slot below).
std::vector<std::string> samples;           // the header columns
std::map<std::string, int> sample_list;     // sample names, in byte order
int total_samples = 0;
std::vector<int> variants;                  // POS of every counted variant, in input order
std::vector<GenotypeTally> variant_tallies; // the counts of variants[i]
int total_variants = 0;
long long total_missing = 0;                // tasks, under mtx
std::vector<GenotypeTally> column_tallies;  // per header column; tasks, under mtx
std::map<std::string, GenotypeTally> sample_tallies;  // per sample name

// What a task found, read by the main thread from its future.
enum TaskResult : int { kCounted = 1, kTooFewColumns = 2 };

// Tasks in flight at most, and the bytes of their lines: the reader waits for
// the oldest task rather than holding the whole file in queued lines.
constexpr size_t kMaxTasksInFlight = 1024;
constexpr size_t kMaxBytesInFlight = size_t{64} << 20;

// Counts one data line. `column_count` is the number of header columns:
// sample columns beyond them have no name and are not counted.
int count_variant(std::string_view line, size_t format_index, size_t column_count, GenotypeTally& result) {
    thread_local std::vector<std::string_view> fields;
    thread_local std::vector<GenotypeTally> genotypes;
    // The fixed columns up to FORMAT; the sample columns are walked below.
    split_leading_fields(line, '\t', format_index + 1, fields);
    if (fields.size() <= format_index) return kTooFewColumns;
    const std::string_view format = fields[format_index];

    split_fields(format, ':', fields);
    size_t gt_position = fields.size();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == "GT") gt_position = i;
    if (gt_position == fields.size()) return kCounted;  // no GT: a row of zeros

    genotypes.clear();
    GenotypeTally variant;
    const char* const end = line.data() + line.size();
    const char* cursor = format.data() + format.size();
    // A later header without FORMAT keeps the earlier FORMAT index, which
    // may then lie past its last column: no sample column is named.
    const size_t samples_named = column_count > format_index + 1 ? column_count - format_index - 1 : 0;
    while (cursor < end && genotypes.size() < samples_named) {
        ++cursor;  // the tab before this sample column
        size_t subfield = 0;
        while (subfield < gt_position) {
            while (cursor < end && *cursor != ':' && *cursor != '\t') ++cursor;
            if (cursor == end || *cursor == '\t') break;
            ++cursor;
            ++subfield;
        }
        const char* gt_begin = cursor;
        if (subfield == gt_position)
            while (cursor < end && *cursor != ':' && *cursor != '\t') ++cursor;
        // A column without a GT subfield gives an empty GT.
        GenotypeTally genotype = classify_genotype(std::string_view(gt_begin, static_cast<size_t>(cursor - gt_begin)));
        genotypes.push_back(genotype);
        variant.add(genotype);
        if (cursor < end && *cursor != '\t') {
            const void* tab = std::memchr(cursor, '\t', static_cast<size_t>(end - cursor));
            cursor = tab ? static_cast<const char*>(tab) : end;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mtx);
        for (size_t i = 0; i < genotypes.size(); ++i) column_tallies[format_index + 1 + i].add(genotypes[i]);
        total_missing += variant.missing;
    }
    result = variant;
    return kCounted;
}

// Moves the per-column counts to the sample names of the current header
// (only while no task runs).
void fold_column_tallies(int format_index) {
    for (size_t j = static_cast<size_t>(format_index) + 1; j < column_tallies.size() && j < samples.size(); ++j)
        sample_tallies[samples[j]].add(column_tallies[j]);
    column_tallies.assign(column_tallies.size(), GenotypeTally{});
}

void append_number(std::string& text, long long value) {
    char digits[24];
    auto converted = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, converted.ptr);
}

void append_tally(std::string& row, const GenotypeTally& tally) {
    for (int count : {tally.homozygous, tally.heterozygous, tally.missing, tally.double_missing}) {
        row += '\t';
        append_number(row, count);
    }
}

void write_report() {
    OutputFile report(v_out);
    report.write_line(Program_name + "::statistics");
    report.write_line("General info");
    if (!vstart.empty()) report.write_line("Starting point: " + vstart);
    if (!vend.empty()) report.write_line("Ending point: " + vend);
    report.write_line("Number of samples: " + std::to_string(total_samples));
    report.write_line("Number of variants: " + std::to_string(total_variants));
    report.write_line("Number of missing alleles: " + std::to_string(total_missing));
    report.write_line("");
    report.write_line("Statistics per variant");
    report.write_line("Variant\tHomozygous\tHeterozygous\tmissings\tdouble-missings");
    std::string row;
    for (size_t i = 0; i < variants.size(); ++i) {
        row.clear();
        append_number(row, variants[i]);
        append_tally(row, variant_tallies[i]);
        report.write_line(row);
    }
    report.write_line("");
    report.write_line("Statistics per sample");
    report.write_line("Sample\tHomozygous\tHeterozygous\tmissings\tdouble-missings");
    for (const auto& entry : sample_list) {
        auto found = sample_tallies.find(entry.first);
        const GenotypeTally tally = found == sample_tallies.end() ? GenotypeTally{} : found->second;
        row = entry.first;
        append_tally(row, tally);
        if (tally.heterozygous == 0) row += "\twarning:monomorphic";
        report.write_line(row);
    }
    report.close();
}

// The input could not be read: "error", the reason among the warnings, no report.
void report_error(const LineReader& reader) {
    std::fputs("error", stdout);
    std::fflush(stdout);
    report_unreadable_input(reader, v_vcf);
}

// A queued variant: its future, its POS, and where its task leaves its counts.
struct Slot {
    std::future<int> done;
    int pos = 0;
    std::string line;  // reused from variant to variant
    GenotypeTally tally;
};

// A slot keeps the storage of its line for the next variant, unless the line
// was unusually long.
constexpr size_t kKeptLineCapacity = size_t{256} << 10;

}  // namespace

namespace {


}  // namespace

GenotypeTally classify_genotype(std::string_view gt) {
    GenotypeTally tally;
    if (gt.empty() || is_dot(gt)) {
        tally.missing = 2;
        tally.double_missing = 1;
        return tally;
    }
    std::string_view a1 = gt;
    std::string_view a2 = gt;  // a haploid call: the one allele twice
    size_t cut = gt.find('/');
    if (cut == std::string_view::npos) cut = gt.find('|');
    if (cut != std::string_view::npos) {
        a1 = gt.substr(0, cut);
        std::string_view rest = gt.substr(cut + 1);
        a2 = rest.substr(0, rest.find(gt[cut]));
    }
    const bool missing1 = is_dot(a1);
    const bool missing2 = is_dot(a2);
    const bool same = same_text(a1, a2);
    if (same && !missing1) tally.homozygous = 1;
    if (!same && !missing1 && !missing2) tally.heterozygous = 1;
    if (missing1 && missing2) tally.double_missing = 1;
    tally.missing = static_cast<int>(missing1) + static_cast<int>(missing2);
    return tally;
}

void main_statistics() {
    if (enter_command({{&v_input, kInputMissing, false}}, help_statistics, ".stat.txt")) check_statistics();
}

void help_statistics() {
    show_command_help("statistics", {
                                        {"input", "the input VCF file [mandatory]"},
                                        {"output", "the statistics file to be created"},
                                        {"threads", "number of additional threads (default: " +
                                                        std::to_string(v_threads) + ")"},
                                        {"--quiet", "quiet mode"},
                                    });
}

namespace {

// One command runs once per process; the state starts empty all the same.
void clear_state() {
    samples.clear();
    sample_list.clear();
    total_samples = 0;
    variants.clear();
    variant_tallies.clear();
    total_variants = 0;
    total_missing = 0;
    column_tallies.clear();
    sample_tallies.clear();
}

}  // namespace

void check_statistics() {
    clear_state();
    v_vcf = v_input;
    v_out = v_output;
    print_title("statistics");
    screen_message(screen_size, 2, "Loading and processing ...", 2, v_quiet);

    ThreadPool pool(pool_worker_count(v_threads));
    const RegionWindow window(v_chr, vstart, vend);
    // With chr= an indexed BGZF input is entered at the chromosome; the lines
    // it jumps over are not read, so count_total does not count them.
    LineReader reader(v_vcf, &window);
    if (!reader.is_open()) {
        report_error(reader);
        return;
    }

    MalformedLines malformed;
    int format_index = 0;
    bool have_header = false;
    bool names_pending = true;  // the header's names are entered at the next other line

    // Variant k (from 0) waits in slots[k % size]; finished variants leave in
    // input order, so the rows need no sorting and equal POS values stay apart.
    std::vector<Slot> slots(kMaxTasksInFlight);
    size_t oldest = 0;
    size_t queued = 0;
    size_t bytes_in_flight = 0;
    auto finish_oldest = [&] {
        Slot& slot = slots[oldest % slots.size()];
        int result = slot.done.get();
        if (result == kCounted) {
            variants.push_back(slot.pos);
            variant_tallies.push_back(slot.tally);
        } else {
            malformed.too_few_columns();
        }
        bytes_in_flight -= slot.line.size();
        ++oldest;
    };
    // Rather than sit idle, the reader runs queued tasks itself; then it
    // waits once for the newest of the older half and collects that half
    // (waking once per finished task would cost more than the counting).
    auto finish_older_half = [&] {
        const size_t half = (queued - oldest + 1) / 2;
        for (size_t i = 0; i < half && pool.run_pending_task(); ++i) {
        }
        const size_t target = oldest + half;
        slots[(target - 1) % slots.size()].done.wait();
        while (oldest < target) finish_oldest();
    };
    auto finish_all = [&] {
        while (pool.run_pending_task()) {
        }
        while (oldest < queued) finish_oldest();
    };

    std::vector<std::string_view> columns;
    std::string_view line;
    while (reader.next(line)) {
        LineKind kind = classify_line(line);
        if (kind == LineKind::Meta) continue;
        if (kind == LineKind::ColumnHeader) {
            // Counts so far belong to the names of the previous header.
            finish_all();
            fold_column_tallies(format_index);
            split_fields(line, '\t', columns);
            samples.assign(columns.begin(), columns.end());
            format_index = find_column_index(columns, "FORMAT", format_index);
            column_tallies.assign(samples.size(), GenotypeTally{});
            have_header = true;
            names_pending = true;
            continue;
        }
        if (names_pending) {
            total_samples = static_cast<int>(samples.size()) - format_index - 1;
            for (size_t j = static_cast<size_t>(format_index) + 1; j < samples.size(); ++j) sample_list[samples[j]] = 1;
            names_pending = false;
        }
        if (kind == LineKind::Empty) continue;

        ++count_total;
        if (!have_header) {  // no sample names to count under
            malformed.before_header();
            continue;
        }
        split_leading_fields(line, '\t', 2, columns);
        WindowVerdict verdict = window.judge(columns);
        if (verdict == WindowVerdict::Skip) continue;
        if (verdict == WindowVerdict::Stop) break;
        int pos = 0;
        if (verdict == WindowVerdict::BadPosition || (columns.size() >= 2 && !parse_int_prefix(columns[1], pos))) {
            malformed.bad_position();
            continue;
        }
        if (columns.size() < 2) {
            malformed.too_few_columns();
            continue;
        }

        if (queued - oldest == slots.size() || (queued > oldest && bytes_in_flight > kMaxBytesInFlight))
            finish_older_half();
        Slot& slot = slots[queued % slots.size()];
        slot.pos = pos;
        if (slot.line.capacity() > kKeptLineCapacity && line.size() <= kKeptLineCapacity) slot.line = std::string();
        slot.line.assign(line);
        slot.tally = GenotypeTally{};
        slot.done = pool.enqueue([&slot, format = static_cast<size_t>(format_index), column_count = samples.size()] {
            return count_variant(slot.line, format, column_count, slot.tally);
        });
        bytes_in_flight += slot.line.size();
        ++queued;
    }
    finish_all();
    if (reader.failed()) {
        report_error(reader);
        malformed.report();
        return;
    }
    malformed.report();
    fold_column_tallies(format_index);
    total_variants = static_cast<int>(variants.size());

    screen_message(screen_size, 2, "Loading and processing ... done", 1, v_quiet);
    write_report();
}
