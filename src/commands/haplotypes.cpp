/*
 * Builds two sequences per VCF sample, one per haplotype, for reference windows. A stream input is
 * first copied to a scratch file so that it can be read twice: once by scan_positions to fill in
 * missing window bounds, and once by read_variants. cut_reference streams the reference through
 * WindowCollector to cut each window's bases. read_variants uses FilterIndex to find the filters
 * keeping each line and stores per-haplotype allele codes once per variant. build_haplotype writes
 * the carried ALT alleles into a window's text, marking variants it could not apply in a shared
 * not_applied vector that warn_not_applied counts.
 */
#include "commands/haplotypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/input_source.h"
#include "io/output_file.h"
#include "io/paths.h"
#include "run/console.h"
#include "text/fields.h"
#include "text/genotype.h"
#include "text/numbers.h"

namespace haplo {

namespace {

// The allele index a code names, or 0 when it names none that changes bases.
uint16_t allele_code(std::string_view code, const std::vector<std::string>& alleles) {
    // Only the decimal form "1", "2", ... names an ALT allele ("01" does not).
    if (code.empty() || code[0] < '1' || code[0] > '9' || code.size() > 5) return 0;
    // At most five digits reach this loop, so value cannot overflow; "12" gives 12.
    size_t value = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    // Codes are 1-based over the ALT list: "1" names alleles[0]. A code above the ALT count names
    // nothing, and five digits can exceed the uint16_t range, hence both checks.
    if (value > alleles.size() || value > UINT16_MAX) return 0;
    const std::string& allele = alleles[value - 1];
    // No bases to write: "*" (a deletion told elsewhere), ".", and symbolic
    // alleles ("<DEL>", breakends such as "G]17:198982]", or single ones,
    // "G." and ".A") keep the reference.
    if (allele == "*" || allele == "." || (!allele.empty() && allele[0] == '<') ||
        allele.find_first_of("[]") != std::string::npos ||
        (allele.size() > 1 && (allele.front() == '.' || allele.back() == '.')))
        return 0;
    return static_cast<uint16_t>(value);
}

// Two codes per sample, h1 at sample*2 and h2 at sample*2+1: sample 3, haplotype 1 reads index 7.
// A line with fewer sample columns than the header yields 0, the reference.
uint16_t carried_code(const Variant& variant, size_t sample, int haplotype) {
    size_t at = sample * 2 + static_cast<size_t>(haplotype);
    return at < variant.codes.size() ? variant.codes[at] : 0;
}

// Filters grouped by chromosome and sorted by start, so that a data line
// finds the filters keeping it without testing them all (transcript may
// carry a thousand segments).
class FilterIndex {
public:
    // A filter with an empty chromosome joins the group tested on every chromosome; indices refer
    // to the caller's vector, which must outlive the index.
    explicit FilterIndex(const std::vector<LineFilter>& filters) : filters_(filters) {
        for (size_t i = 0; i < filters.size(); ++i) {
            Group& group = filters[i].chromosome.empty() ? any_chromosome_ : by_chromosome_[filters[i].chromosome];
            group.members.push_back(i);
        }
        prepare(any_chromosome_);
        for (auto& entry : by_chromosome_) prepare(entry.second);
    }

    // True when some filter keeps lines of this chromosome at all.
    bool wants_chromosome(std::string_view chromosome) const {
        // Lets the caller drop a line before parsing its position.
        return !any_chromosome_.members.empty() || by_chromosome_.find(chromosome) != by_chromosome_.end();
    }

    // Found holds any-chromosome matches first, then the named group's, each in descending start
    // order.
    void matching(std::string_view chromosome, int64_t position, std::vector<size_t>& found) const {
        found.clear();
        collect(any_chromosome_, position, found);
        auto group = by_chromosome_.find(chromosome);
        if (group != by_chromosome_.end()) collect(group->second, position, found);
    }

private:
    struct Group {
        std::vector<size_t> members;        // sorted by start
        std::vector<long long> starts;      // open start: below every position
        // The prefix maximum tells collect when no earlier member can still reach a position.
        std::vector<long long> reach;       // largest end among members[0..i]
    };

    // A start or end of 0 or below is open: mapped to the extreme values so it sorts first and
    // covers every position.
    long long start_of(size_t i) const { return filters_[i].start > 0 ? filters_[i].start : LLONG_MIN; }
    long long end_of(size_t i) const { return filters_[i].end > 0 ? filters_[i].end : LLONG_MAX; }

    void prepare(Group& group) {
        // Stable, so filters with equal starts keep their input order.
        std::stable_sort(group.members.begin(), group.members.end(),
                         [this](size_t a, size_t b) { return start_of(a) < start_of(b); });
        long long reach = LLONG_MIN;
        for (size_t member : group.members) {
            group.starts.push_back(start_of(member));
            reach = std::max(reach, end_of(member));
            group.reach.push_back(reach);
        }
    }

    void collect(const Group& group, int64_t position, std::vector<size_t>& found) const {
        // Upto counts members starting at or before position. Walking back, once reach drops below
        // position no earlier member can end at or after it. Example: starts {10,20,30}, ends
        // {100,25,40}, position 35: j=2 kept (40), j=1 skipped (25), j=0 kept (100).
        size_t upto = std::upper_bound(group.starts.begin(), group.starts.end(), position) - group.starts.begin();
        for (size_t j = upto; j-- > 0;) {
            if (group.reach[j] < position) break;
            if (end_of(group.members[j]) >= position) found.push_back(group.members[j]);
        }
    }

    const std::vector<LineFilter>& filters_;
    Group any_chromosome_;
    std::map<std::string, Group, std::less<>> by_chromosome_;
};

// Hands one stretch of sequence characters to the windows it overlaps.
class WindowCollector {
public:
    // `most` bounds what a window can receive (the file's size), so that a
    // window running far past the reference reserves no more than that.
    WindowCollector(const std::vector<Window>& windows, std::vector<std::string>& texts, long long most)
        : windows_(windows), texts_(texts), most_(most) {
        // Invalid windows are never fed and not counted in remaining_, so complete() does not wait
        // for them.
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i].start >= 1 && windows[i].end >= windows[i].start) order_.push_back(i);
        std::sort(order_.begin(), order_.end(),
                  [&](size_t a, size_t b) { return windows[a].start < windows[b].start; });
        remaining_ = order_.size();
    }

    bool complete() const { return remaining_ == 0; }

    void add(const char* data, size_t size) {
        if (size == 0) return;
        // Positions count only bases handed in; header lines add none, so positions continue
        // across records.
        long long from = position_;  // 0-based index of data[0]
        long long to = position_ + static_cast<long long>(size);
        // A window opens once its first base, 0-based start-1, lies in this chunk or earlier. Its
        // reservation is capped by most_.
        while (next_ < order_.size() && windows_[order_[next_]].start - 1 < to) {
            size_t w = order_[next_++];
            texts_[w].reserve(static_cast<size_t>(std::min(windows_[w].length(), most_)));
            active_.push_back(w);
        }
        for (size_t i = 0; i < active_.size();) {
            size_t w = active_[i];
            // Window w covers 0-based [start-1, end). Example: window 5..8, chunk covering 6..10:
            // begin 6, end 8, so data[0..2) is appended (bases 7 and 8).
            long long begin = std::max(windows_[w].start - 1, from);
            long long end = std::min(windows_[w].end, to);  // exclusive, 0-based
            if (end > begin) texts_[w].append(data + (begin - from), static_cast<size_t>(end - begin));
            // A finished window is removed by swapping in the last one; order does not matter
            // since each window writes its own text.
            if (windows_[w].end <= to) {
                active_[i] = active_.back();
                active_.pop_back();
                --remaining_;
            } else {
                ++i;
            }
        }
        position_ = to;
    }

private:
    const std::vector<Window>& windows_;
    std::vector<std::string>& texts_;
    std::vector<size_t> order_;
    std::vector<size_t> active_;
    size_t next_ = 0;
    size_t remaining_ = 0;
    long long position_ = 0;
    long long most_;
};

// A sequence line's bases: spaces and tabs inside it are no bases (a
// reference edited by hand), and would move every later position.
void add_bases(WindowCollector& collector, const char* begin, const char* end) {
    const size_t size = static_cast<size_t>(end - begin);
    // Fast path: a line without spaces or tabs is passed whole; otherwise only the runs between
    // them are.
    if (!std::memchr(begin, ' ', size) && !std::memchr(begin, '\t', size)) {
        collector.add(begin, size);
        return;
    }
    for (const char* at = begin; at < end;) {
        const char* stop = at;
        while (stop < end && *stop != ' ' && *stop != '\t') ++stop;
        collector.add(at, static_cast<size_t>(stop - at));
        at = stop;
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
    }
}

}  // namespace

// Non-stream inputs are returned unchanged. A stream ("-" is standard input) is copied to a
// ScratchFile kept by the caller; on a read or flush failure the console fails and "" is returned.
std::string readable_twice(const std::string& input, const std::string& output, std::optional<ScratchFile>& kept,
                           Console& console) {
    if (!is_stream(input)) return input;
    const int fd = input == "-" ? 0 : ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    // An open failure keeps its errno and skips the loop.
    int error = fd < 0 ? errno : 0;
    kept.emplace(output, console);
    std::string block(1 << 20, '\0');
    while (fd >= 0 && kept->ok()) {
        const ssize_t count = ::read(fd, block.data(), block.size());
        // An interrupted read is retried. A zero count is end of input and leaves error at 0.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            error = count < 0 ? errno : 0;
            break;
        }
        kept->write(std::string_view(block.data(), static_cast<size_t>(count)));
    }
    // The test is fd > 0 so that standard input, fd 0, is left open.
    if (fd > 0) ::close(fd);
    if (error != 0) console.warn("The input file could not be read: " + input + " (" + std::strerror(error) + ")");
    if (error != 0 || !kept->flush()) {
        console.fail();
        return "";
    }
    return kept->path();
}

// Lines whose second field is missing or not an integer are skipped silently.
PositionScan scan_positions(const std::string& vcf_path, int threads) {
    PositionScan scan;
    LineReader reader(vcf_path, threads);
    std::vector<std::string_view> columns;
    std::string_view line;
    while (reader.next(line)) {
        if (line.empty() || line[0] == '#') continue;
        int64_t position = 0;
        if (split_leading_fields(line, '\t', 2, columns) < 2 || !read_int64(columns[1], position)) continue;
        // First is the first data line's position, not the smallest; last is the largest.
        // Positions 500, 100, 900 give first 500, last 900.
        if (!scan.any) scan.first = scan.last = position;
        scan.last = std::max(scan.last, position);
        scan.any = true;
    }
    scan.unusable = reader.unusable() || reader.not_a_vcf();
    return scan;
}

// A bound of 0 or below becomes 0, meaning unset.
int64_t window_bound(const std::string& text) {
    const int64_t bound = RegionWindow::bound_from_text(text);
    return bound > 0 ? bound : 0;
}

Window resolve_window(int64_t start_bound, int64_t end_bound, const PositionScan& scan) {
    Window window;
    // Example: start_bound 0, end_bound 2000, scan 150..1800 gives window 150..2000. Without any
    // positions an unset bound stays at the Window default.
    if ((start_bound == 0 || end_bound == 0) && scan.any) {
        window.start = scan.first;
        window.end = scan.last;
    }
    if (start_bound > 0) window.start = start_bound;
    if (end_bound > 0) window.end = end_bound;
    return window;
}

ReferenceCut cut_reference(const std::string& path, int threads, const std::vector<Window>& windows) {
    ReferenceCut cut;
    cut.texts.resize(windows.size());
    cut.usable.assign(windows.size(), false);
    struct stat status;
    // The file's size bounds each window's reservation; a non-regular file (such as a pipe) uses
    // 16 MiB.
    const long long most = ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : 1 << 24;
    WindowCollector collector(windows, cut.texts, most);

    // Streamed in blocks without whole lines: a reference written as one
    // line per chromosome must not be held in memory.
    std::unique_ptr<ByteSource> source;
    // No source is opened when no window wants bases.
    if (!collector.complete()) {
        source = open_input_source(path, threads, InputKind::Text, cut.error);
        cut.read_failed = source == nullptr;
    }
    std::vector<char> block(source ? (1u << 20) : 0);
    bool line_start = true;
    bool header_line = false;
    bool pending_cr = false;  // a "\r" at the end of a block: content, or the line end?
    while (source && !collector.complete()) {
        long count = source->read(block.data(), block.size());
        if (count < 0) {
            cut.read_failed = true;
            cut.error = source->error_text();
            break;
        }
        if (count == 0) break;
        const char* data = block.data();
        size_t size = static_cast<size_t>(count);
        size_t i = 0;
        // A held-back "\r" was the line end if this block starts with "\n"; otherwise it is
        // sequence content.
        if (pending_cr) {
            pending_cr = false;
            if (data[0] != '\n') collector.add("\r", 1);
        }
        while (i < size) {
            if (line_start) {
                // Decided by the line's first character and kept across blocks until the next
                // newline.
                header_line = data[i] == '>';
                line_start = false;
            }
            const void* found = std::memchr(data + i, '\n', size - i);
            size_t stop = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : size;
            if (!header_line) {
                size_t end = stop;
                // A "\r" before the newline is dropped; at a block's end with no newline it is
                // deferred, since the next block decides.
                if (end > i && data[end - 1] == '\r') {
                    --end;
                    if (!found) pending_cr = true;
                }
                add_bases(collector, data + i, data + end);
            }
            // No newline: the line continues in the next block, so line_start stays false.
            if (!found) break;
            i = stop + 1;
            line_start = true;
        }
    }
    for (size_t w = 0; w < windows.size(); ++w) {
        const Window& window = windows[w];
        // A window that ran past the reference gets fewer bases than its length and is unusable.
        cut.usable[w] = window.start >= 1 && window.end >= window.start &&
                        static_cast<long long>(cut.texts[w].size()) == window.length();
    }
    return cut;
}

UnphasedCall genotype_codes(std::string_view sample_column, const std::vector<std::string>& alleles, uint16_t& h1,
                            uint16_t& h2, bool unphased_homozygous) {
    h1 = h2 = 0;
    // The GT field is the text before the first ":".
    const std::string_view gt = sample_column.substr(0, sample_column.find(':'));
    // Only a phased call of exactly two alleles carries them.
    const Alleles phased = split_alleles(gt, '|');
    // "0|1" sets h1 0 and h2 1. A haploid "1" has one "|"-part and one "/"-part and returns None
    // with both codes 0.
    if (phased.count == 2) {
        h1 = allele_code(phased.first, alleles);
        h2 = allele_code(phased.second, alleles);
        return UnphasedCall::None;
    }
    // An unphased call of two alleles ("|" is in neither): its ALT alleles
    // have no haplotype, but a homozygous one's would be the same on both.
    const Alleles unphased = split_alleles(gt, '/');
    // A phased count of 1 means no "|"; an unphased call is then reported, never applied, unless
    // it is homozygous and the option is on.
    if (phased.count != 1 || unphased.count != 2) return UnphasedCall::None;
    const uint16_t first = allele_code(unphased.first, alleles);
    const uint16_t second = allele_code(unphased.second, alleles);
    // "0/0", or ALT alleles with no bases such as "*", change nothing and are not reported.
    if (first == 0 && second == 0) return UnphasedCall::None;
    if (!same_text(unphased.first, unphased.second)) return UnphasedCall::Heterozygous;
    if (!unphased_homozygous) return UnphasedCall::Homozygous;
    h1 = h2 = first;
    return UnphasedCall::None;
}

VariantTable read_variants(LineReader& reader, const std::vector<LineFilter>& filters, MalformedLines& malformed,
                           bool unphased_homozygous) {
    VariantTable table;
    table.kept.resize(filters.size());
    FilterIndex index(filters);
    size_t ref_index = 0;
    size_t alt_index = 0;
    size_t format_index = 0;
    size_t header_size = 0;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> alts;
    std::vector<size_t> keeping;
    std::string_view line;
    while (reader.next(line)) {
        // A Windows line end would otherwise stick to the last sample's name
        // and to its allele code.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || starts_with(line, "##")) continue;
        // The header fixes the REF, ALT and FORMAT indices and the sample names. Before any header
        // all indices are 0, and format_found ends false.
        if (starts_with(line, "#CHR")) {
            split_fields(line, '\t', columns);
            for (size_t i = 0; i < columns.size(); ++i) {
                if (columns[i] == "REF") ref_index = i;
                else if (columns[i] == "ALT") alt_index = i;
                else if (columns[i] == "FORMAT") {
                    format_index = i;
                    // Columns after FORMAT are sample names even when named REF or ALT.
                    break;
                }
            }
            header_size = columns.size();
            table.samples.clear();
            for (size_t i = format_index + 1; i < columns.size(); ++i) table.samples.emplace_back(columns[i]);
            continue;
        }
        // Only the first two fields are split here, so lines of unwanted chromosomes or outside
        // every filter cost no full split.
        split_leading_fields(line, '\t', 2, columns);
        if (!index.wants_chromosome(columns[0])) continue;
        int64_t position = 0;
        if (columns.size() < 2) {
            malformed.too_few_columns();
            continue;
        }
        if (!read_int64(columns[1], position)) {
            malformed.bad_position();
            continue;
        }
        index.matching(columns[0], position, keeping);
        if (keeping.empty()) continue;
        split_fields(line, '\t', columns);
        if (columns.size() <= std::max(ref_index, alt_index)) {
            malformed.too_few_columns();
            continue;
        }
        Variant variant;
        variant.position = position;
        // The REF text's length is the span an ALT allele replaces.
        variant.ref_length = columns[ref_index].size();
        split_fields(columns[alt_index], ',', alts);
        variant.alleles.assign(alts.begin(), alts.end());
        // Columns past the header's last one name no sample and are ignored.
        size_t first_sample = format_index + 1;
        // Header_size caps the columns read as samples.
        size_t last = std::min(columns.size(), header_size);
        if (last > first_sample) {
            variant.codes.resize((last - first_sample) * 2);
            for (size_t c = first_sample; c < last; ++c) {
                size_t at = (c - first_sample) * 2;
                const UnphasedCall unphased = genotype_codes(columns[c], variant.alleles, variant.codes[at],
                                                             variant.codes[at + 1], unphased_homozygous);
                // With unphased_homozygous on, a homozygous call returns None and is not counted;
                // the homozygous count grows only with the option off.
                table.unphased += unphased != UnphasedCall::None;
                table.unphased_homozygous += unphased == UnphasedCall::Homozygous;
            }
        }
        // Each variant is stored once; every filter keeping it records its number, so each kept
        // list is in file order.
        uint32_t number = static_cast<uint32_t>(table.variants.size());
        table.variants.push_back(std::move(variant));
        for (size_t f : keeping) table.kept[f].push_back(number);
    }
    table.format_found = format_index != 0;
    return table;
}

void build_haplotype(std::string_view window_text, long long window_start, const VariantTable& table,
                     const std::vector<uint32_t>& kept, size_t sample, int haplotype, std::string& out,
                     std::vector<char>& not_applied) {
    const long long width = static_cast<long long>(window_text.size());
    // Sorted variants that stay apart and inside the window: copy the
    // reference between them instead of shifting the text at every indel.
    out.clear();
    // Fast path: each carried variant starts at or after the previous REF span's end and ends
    // inside the window. Example: start 100, text "ACGTACGT", variant at 102 REF "GT" ALT "T":
    // copy "AC", append "T", copied 4, then "ACGT", giving "ACTACGT".
    long long copied = 0;  // window characters handled so far
    bool plain = true;
    for (uint32_t number : kept) {
        const Variant& variant = table.variants[number];
        uint16_t code = carried_code(variant, sample, haplotype);
        if (code == 0) continue;
        long long offset = static_cast<long long>(variant.position) - window_start;
        long long span = static_cast<long long>(variant.ref_length);
        // The first variant that does not fit abandons the fast path; out is rebuilt below.
        if (offset < copied || offset >= width || offset + span > width) {
            plain = false;
            break;
        }
        out.append(window_text.data() + copied, static_cast<size_t>(offset - copied));
        out += variant.alleles[code - 1];
        copied = offset + span;
    }
    if (plain) {
        out.append(window_text.data() + copied, static_cast<size_t>(width - copied));
        return;
    }

    // Anything else: replace in place, in file order, each variant at its
    // own index moved by what the earlier ones added or removed. A variant
    // that starts inside the REF span of one applied before it, or before
    // it (an unsorted file), has no place of its own there: it is left out
    // and counted, not written over the wrong bases.
    out.assign(window_text.data(), window_text.size());
    long long shift = 0;
    // Starting at the minimum means the first applied variant never counts as overlapping.
    long long covered = std::numeric_limits<long long>::min();  // the reference position after the last applied span
    for (uint32_t number : kept) {
        const Variant& variant = table.variants[number];
        uint16_t code = carried_code(variant, sample, haplotype);
        if (code == 0) continue;
        const long long position = static_cast<long long>(variant.position);
        if (position < window_start) {  // before the window, whatever earlier indels did
            // Code 1 marks a variant outside its sequence; not_applied is shared across samples
            // and haplotypes.
            not_applied[number] = 1;
            continue;
        }
        if (position < covered) {
            // Code 2 marks an overlap, but an earlier 1 is not replaced.
            if (not_applied[number] == 0) not_applied[number] = 2;
            continue;
        }
        // Shift is the net length change so far. An earlier 3-base insertion moves this variant's
        // index 3 to the right.
        long long at = shift + position - window_start;
        if (at < 0 || at >= static_cast<long long>(out.size())) {
            not_applied[number] = 1;
            continue;
        }
        covered = position + static_cast<long long>(variant.ref_length);
        const std::string& allele = variant.alleles[code - 1];
        // Std::string::replace clips the count at the string's end, so a REF span past the end
        // replaces only what remains.
        out.replace(static_cast<size_t>(at), variant.ref_length, allele);
        shift += static_cast<long long>(allele.size()) - static_cast<long long>(variant.ref_length);
    }
}

// Load runs only when the reference is usable. A missing FORMAT column fails the run; an empty
// kept list only warns.
bool check_haplotypes(Console& console, bool usable, const std::function<const VariantTable&()>& load,
                      size_t filter) {
    if (!usable) {
        console.warn("It was not possible to retrieve a proper reference sequence");
        console.print_warnings();
        console.fail();
        return false;
    }
    console.say(2, "Loading reference ... done");
    console.say(2, "Loading vcf data ...", Line::Open);
    const VariantTable& table = load();
    console.say(2, "Loading vcf data ... done");
    if (!table.format_found) {
        console.warn("It was not possible to detect the FORMAT field. Please check the VCF file.");
        console.print_warnings();
        console.fail();
        return false;
    }
    if (table.kept[filter].empty())
        console.warn("No variants within this segment and all samples will present the same reference sequence.");
    return true;
}

void write_haplotypes(OutputFile& output, std::string_view window_text, long long window_start,
                      const VariantTable& table, size_t filter, std::vector<char>& not_applied) {
    std::string haplotype;
    // Each sample gets two records, ">name_h1" and ">name_h2", each followed by its sequence; the
    // haplotype string is reused.
    for (size_t sample = 0; sample < table.samples.size(); ++sample) {
        for (int h = 0; h < 2; ++h) {
            output.write(">");
            output.write(table.samples[sample]);
            output.write_line(h == 0 ? "_h1" : "_h2");
            build_haplotype(window_text, window_start, table, table.kept[filter], sample, h, haplotype, not_applied);
            output.write_line(haplotype);
        }
    }
}

void warn_unreadable_reference(const ReferenceCut& cut, const std::string& path, Console& console) {
    // Failing is left to a reference that could not be read; short windows are reported through
    // usable.
    if (!cut.read_failed) return;
    console.warn("The reference file could not be read: " + path + " (" + cut.error + ")");
    console.fail();
}

void warn_unphased(const VariantTable& table, Console& console) {
    if (table.unphased == 0) return;
    std::string text = std::to_string(table.unphased) +
                       (table.unphased == 1 ? " unphased genotype left" : " unphased genotypes left") +
                       " the reference bases";
    // This is reached only with the option off, as counted in read_variants.
    if (table.unphased_homozygous > 0)
        text += (table.unphased == 1 ? std::string(" (a homozygous one")
                                     : " (" + std::to_string(table.unphased_homozygous) + " of them homozygous") +
                ", which unphased=homozygous applies)";
    console.warn(text);
}

void warn_not_applied(const std::vector<char>& not_applied, Console& console) {
    // Code 1 counts variants outside their sequence; code 2 counts overlaps.
    const long count = std::count(not_applied.begin(), not_applied.end(), 1);
    if (count > 0)
        console.warn(std::to_string(count) +
                     (count == 1 ? " variant outside its sequence was" : " variants outside their sequence were") +
                     " not applied");
    const long overlapping = std::count(not_applied.begin(), not_applied.end(), 2);
    if (overlapping > 0)
        console.warn(std::to_string(overlapping) +
                     (overlapping == 1 ? " variant that starts inside or before an earlier one was"
                                       : " variants that start inside or before an earlier one were") +
                     " not applied");
}

HelpOption unphased_help(const Settings& settings) {
    // The help's default is the current unphased setting.
    return {"unphased", "unphased 1/1: reference, or homozygous (default: " + settings.unphased + ")"};
}

}  // namespace haplo
