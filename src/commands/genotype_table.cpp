#include "commands/genotype_table.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/block_engine.h"
#include "io/line_reader.h"
#include "run/console.h"
#include "run/settings.h"
#include "text/fields.h"
#include "text/genotype.h"
#include "text/sample_columns.h"

GenotypeDictionary::GenotypeDictionary() : short_keys_(64, 0), short_codes_(64, 0) {}

uint16_t GenotypeDictionary::add_short(std::string_view text, uint64_t key, size_t slot) {
    if (texts_.size() >= kCapacity) return kFull;
    uint16_t code = static_cast<uint16_t>(texts_.size());
    texts_.emplace_back(text);
    for (char& c : texts_.back()) c = unphased(c);
    short_keys_[slot] = key;
    short_codes_[slot] = code;
    // Keep the table at most half full so probes stay short.
    if (++short_used_ * 2 > short_keys_.size()) {
        std::vector<uint64_t> old_keys(short_keys_.size() * 2, 0);
        std::vector<uint16_t> old_codes(short_codes_.size() * 2, 0);
        old_keys.swap(short_keys_);
        old_codes.swap(short_codes_);
        for (size_t i = 0; i < old_keys.size(); ++i) {
            if (old_keys[i] == 0) continue;
            size_t s = slot_of(old_keys[i]);
            while (short_keys_[s] != 0) s = (s + 1) & (short_keys_.size() - 1);
            short_keys_[s] = old_keys[i];
            short_codes_[s] = old_codes[i];
        }
    }
    return code;
}

uint16_t GenotypeDictionary::long_code(std::string_view text) {
    std::string key(text);
    for (char& c : key) c = unphased(c);
    auto found = long_codes_.find(key);
    if (found != long_codes_.end()) return found->second;
    if (texts_.size() >= kCapacity) return kFull;
    uint16_t code = static_cast<uint16_t>(texts_.size());
    texts_.push_back(key);
    long_codes_.emplace(std::move(key), code);
    return code;
}

void GenotypeDictionary::clear() {
    texts_.clear();
    digit_codes_.fill(0);
    std::fill(short_keys_.begin(), short_keys_.end(), 0);
    short_used_ = 0;
    long_codes_.clear();
}

namespace {

unsigned width_for(size_t distinct) {
    if (distinct <= 2) return 1;
    if (distinct <= 4) return 2;
    if (distinct <= 16) return 4;
    if (distinct <= 256) return 8;
    return 16;
}

}  // namespace

ChunkPacker::ChunkPacker() = default;

void ChunkPacker::start(size_t samples, std::vector<GenotypeChunk>* out) {
    out_ = out;
    pending_ = 0;
    if (samples_ != samples || tile_.empty()) {
        samples_ = samples;
        tile_.assign(GenotypeChunk::kLoci * samples + 1, 0);
        words_.assign(kWordsPerSample * samples, 0);
    }
    if (seen_.empty()) {
        seen_.assign(size_t{1} << 16, 0);
        local_of_.assign(size_t{1} << 16, 0);
    }
}

void ChunkPacker::pack() {
    GenotypeChunk chunk;
    chunk.loci = pending_;
    pending_ = 0;
    // Locus by locus: its table, and each sample's place in it, which joins
    // the bits of that sample's loci so far at the same offset for every
    // sample (a locus's width is the same for all). Each 32 bits done go
    // to the sample's row of `words_`.
    acc_.assign(samples_, 0);
    size_t bits_per_sample = 0;
    unsigned held = 0;  // bits in each acc_ entry
    size_t word = 0;    // the next word of each sample's row
    for (size_t i = 0; i < chunk.loci; ++i) {
        const uint32_t stamp = ++locus_stamp_;
        chunk.table_at[i] = static_cast<uint32_t>(chunk.table.size());
        const uint16_t* codes = tile_.data() + i * samples_;
        uint64_t* acc = acc_.data();
        size_t distinct = 0;
        for (size_t s = 0; s < samples_; ++s) {
            const uint16_t code = codes[s];
            if (seen_[code] != stamp) {
                seen_[code] = stamp;
                local_of_[code] = static_cast<uint16_t>(distinct++);
                chunk.table.push_back(code);
            }
            acc[s] |= static_cast<uint64_t>(local_of_[code]) << held;
        }
        const unsigned width = width_for(distinct);
        chunk.width[i] = static_cast<uint8_t>(width);
        bits_per_sample += width;
        held += width;
        if (held >= 32) {
            for (size_t s = 0; s < samples_; ++s) {
                words_[s * kWordsPerSample + word] = static_cast<uint32_t>(acc[s]);
                acc[s] >>= 32;
            }
            held -= 32;
            ++word;
        }
    }
    if (held > 0)
        for (size_t s = 0; s < samples_; ++s) words_[s * kWordsPerSample + word] = static_cast<uint32_t>(acc_[s]);
    if (locus_stamp_ > 0xF0000000u) {  // start the stamps over long before they wrap
        std::fill(seen_.begin(), seen_.end(), 0);
        locus_stamp_ = 0;
    }
    // Sample by sample, the bits of its genotypes, locus after locus, in
    // whole bytes: a chunk of a few loci (the end of a stretch) wastes less
    // than a byte a sample. Readers read words across a sample's end, the
    // last sample's into the slack of four bytes.
    chunk.bytes_per_sample = (bits_per_sample + 7) / 8;
    chunk.size = chunk.bytes_per_sample * samples_ + 4;
    chunk.data.reset(new uint8_t[chunk.size]);
    for (size_t s = 0; s < samples_; ++s)
        std::memcpy(chunk.data.get() + s * chunk.bytes_per_sample, words_.data() + s * kWordsPerSample,
                    chunk.bytes_per_sample);
    std::memset(chunk.data.get() + chunk.size - 4, 0, 4);
    chunk.table.shrink_to_fit();
    chunk.bytes = chunk.data.get();
    out_->push_back(std::move(chunk));
}

GenotypeMatrix::GenotypeMatrix() = default;
GenotypeMatrix::~GenotypeMatrix() = default;

void GenotypeMatrix::spill_beside(const std::string& output, Console& console, uint64_t limit) {
    spill_beside_ = output;
    console_ = &console;
    limit_ = limit;
}

void GenotypeMatrix::reset(size_t samples) {
    samples_ = samples;
    loci_ = packed_bytes_ = committed_ = 0;
    chunks_.clear();
    packed_.clear();
    packer_.start(samples, &packed_);
}

void GenotypeMatrix::commit_locus() {
    packer_.commit_locus();
    ++committed_;
    if (!packed_.empty()) append(packed_, {});
}

void GenotypeMatrix::append(std::vector<GenotypeChunk>& chunks, const std::vector<uint16_t>& codes) {
    for (GenotypeChunk& chunk : chunks) {
        if (!codes.empty())
            for (uint16_t& code : chunk.table) code = codes[code];
        chunk.first = loci_;
        loci_ += chunk.loci;
        packed_bytes_ += chunk.size + chunk.table.size() * sizeof(uint16_t);
        chunk.bytes = chunk.data.get();
        if (packed_bytes_ > limit_ && !spill_failed_) spill(chunk);
        chunks_.push_back(std::move(chunk));
    }
    chunks.clear();
}

bool GenotypeMatrix::seal() {
    packer_.finish();
    if (!packed_.empty()) append(packed_, {});
    if (!spill_ || spill_failed_) return !spill_failed_;
    const char* base = spill_->map();
    if (!base) {
        spill_failed_ = true;
        return false;
    }
    for (GenotypeChunk& chunk : chunks_)
        if (!chunk.data) chunk.bytes = reinterpret_cast<const uint8_t*>(base) + chunk.spilled_at;
    return true;
}

// Moves a packed chunk's bits to the spill file (made at the first one).
void GenotypeMatrix::spill(GenotypeChunk& chunk) {
    if (!spill_) {
        spill_ = std::make_unique<ScratchFile>(spill_beside_, *console_);
        if (!spill_->ok()) {
            spill_failed_ = true;
            return;
        }
    }
    chunk.spilled_at = spill_->written();
    spill_->write(std::string_view(reinterpret_cast<const char*>(chunk.data.get()), chunk.size));
    if (!spill_->ok()) {
        spill_failed_ = true;
        return;
    }
    chunk.data.reset();
    chunk.bytes = nullptr;
}

AlleleCodes split_allele_codes(std::string_view genotype) {
    AlleleCodes codes;
    if (genotype == ".") {
        codes.first = codes.second = genotype;
        codes.has_second = true;
        return codes;
    }
    const Alleles alleles = split_alleles(genotype, "/|");
    codes.first = alleles.first;
    codes.second = alleles.second;
    codes.has_second = alleles.count >= 2;
    return codes;
}

bool read_allele_number(std::string_view code, long& number) {
    if (code.empty()) return false;
    long value = 0;
    for (char c : code) {
        if (c < '0' || c > '9') return false;
        // Past a billion no format can show it; the exact value no longer matters.
        if (value < 1000000000L) value = value * 10 + (c - '0');
    }
    number = value;
    return true;
}

namespace {

// Where a line's FORMAT puts GT: first, as the format wants it; later, in
// a file that breaks that rule; or nowhere (kNoSubfield), and then the line
// holds no genotype at all and every call is missing.
size_t genotype_position(std::string_view format) {
    if (format.size() >= 2 && format[0] == 'G' && format[1] == 'T' && (format.size() == 2 || format[2] == ':'))
        return 0;
    static constexpr std::string_view kKeys[1] = {"GT"};
    int position[1];
    find_format_keys(format, kKeys, position);
    return position[0] < 0 ? kNoSubfield : static_cast<size_t>(position[0]);
}

// Reads the genotype of every sample column from `samples` (the line from the
// first sample column on) into `row`, from FORMAT position `gt_at`; false
// when the line has too few columns.
bool read_sample_columns(std::string_view samples, size_t count, size_t gt_at, GenotypeDictionary& dictionary,
                         GenotypeMatrix::Row row) {
    // The walk starts at the tab before the first sample column.
    const char* const start = samples.data() - 1;
    const char* const end = samples.data() + samples.size();
    if (gt_at == 0)
        return walk_sample_columns(start, end, count, 0, kNoSubfield,
                                   [&](size_t sample, std::string_view gt, std::string_view) {
                                       row.set(sample, dictionary.code(gt));
                                   }) == count;
    // GT later in FORMAT, or in none (kNoSubfield): a column without it
    // (".", or one cut short) holds a missing call.
    const uint16_t missing = dictionary.code(".");
    return walk_sample_columns(start, end, count, gt_at, kNoSubfield,
                               [&](size_t sample, std::string_view gt, std::string_view) {
                                   row.set(sample, gt.empty() ? missing : dictionary.code(gt));
                               }) == count;
}

}  // namespace

namespace {

// What the workers need of the first column header line.
struct TableHeader {
    bool read = false;  // a column header line has been read
    size_t first_sample = 0;
    size_t needed = 0;  // columns a data line must have
    size_t samples = 0;
};

// One stretch of lines read into the table's form: its loci packed with
// codes of its own dictionary, and what the writers need of each line.
struct TableStretch {
    GenotypeDictionary dictionary;
    std::vector<GenotypeChunk> chunks;
    LocusText text;
    MalformedLines malformed;
    std::vector<std::string_view> columns;
};

// The genotype table's reading on the block engine: the reading turn reads
// the first column header line; each thread reads and packs the genotypes of
// its stretches; the stretches join the table in input order.
class TableReader {
public:
    using Header = TableHeader;
    using Result = TableStretch;

    TableReader(const RegionWindow& window, const LocusHooks& hooks, GenotypeTable& table)
        : window_(window), hooks_(hooks), table_(table) {
        headers_.push_back(std::make_unique<const Header>());
    }

    // The first column header line sets the columns; without FORMAT there
    // is nothing to convert, and nothing more is read. The table takes its
    // columns as the line is written, in input order, after the stretches
    // before it.
    bool read_header(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (classify_line(line) != LineKind::ColumnHeader || first_read_) return true;
        first_read_ = true;
        std::vector<std::string_view> columns;
        split_fields(line, '\t', columns);
        const int format = find_column_index(columns, "FORMAT", -1);
        if (format < 0) return false;
        auto header = std::make_unique<Header>();
        header->read = true;
        header->first_sample = static_cast<size_t>(format) + 1;
        header->needed = std::max(hooks_.min_columns, header->first_sample);
        header->samples = columns.size() - header->first_sample;
        headers_.push_back(std::move(header));
        return true;
    }
    const Header* header() const { return headers_.back().get(); }

    bool judge(engine::Block<Header>& block, Result& result) const {
        result.dictionary.clear();
        result.chunks.clear();
        result.text.text.clear();
        result.text.letters.clear();
        result.malformed = MalformedLines();
        const Header& header = *block.header();
        thread_local ChunkPacker packer;
        packer.start(header.samples, &result.chunks);
        bool stopped = false;
        std::vector<std::string_view>& columns = result.columns;
        std::string_view line;
        while (block.next(line)) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            if (!header.read) {
                result.malformed.before_header();
                continue;
            }
            // The fixed columns and the first sample column; the samples are read below.
            split_leading_fields(line, '\t', header.first_sample + 1, columns);
            if (columns.size() < header.needed) {
                result.malformed.too_few_columns();
                continue;
            }
            if (hooks_.wanted && !hooks_.wanted(columns)) continue;
            const WindowVerdict verdict = window_.judge(columns, result.malformed);
            if (verdict == WindowVerdict::Skip) continue;
            if (verdict == WindowVerdict::Stop) {
                stopped = true;
                break;
            }
            const bool has_samples = columns.size() > header.first_sample;
            const std::string_view samples =
                has_samples ? line.substr(static_cast<size_t>(columns[header.first_sample].data() - line.data()))
                            : std::string_view();
            if (header.samples > 0 &&
                (!has_samples || !read_sample_columns(samples, header.samples,
                                                      genotype_position(columns[header.first_sample - 1]),
                                                      result.dictionary, packer.begin_locus()))) {
                result.malformed.too_few_columns();
                continue;
            }
            if (hooks_.keep) hooks_.keep(columns, result.text);
            packer.commit_locus();
        }
        packer.finish();
        return stopped || block.stopped();
    }

    void write_header(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (classify_line(line) != LineKind::ColumnHeader || table_.has_header) return;
        table_.has_header = true;
        std::vector<std::string_view> columns;
        split_fields(line, '\t', columns);
        table_.first_header_column = std::string(columns[0]);
        const int format = find_column_index(columns, "FORMAT", -1);
        table_.has_format = format >= 0;
        if (!table_.has_format) return;
        for (size_t i = static_cast<size_t>(format) + 1; i < columns.size(); ++i) table_.sample_names.emplace_back(columns[i]);
        table_.genotypes.reset(table_.sample_names.size());
    }

    long long take(Result& result) {
        // The stretch's codes become the table's: its texts, in the order
        // they first came, are coded in that order, as one reader would.
        codes_.resize(result.dictionary.size());
        for (size_t code = 0; code < codes_.size(); ++code)
            codes_[code] = table_.dictionary.code(result.dictionary.text(static_cast<uint16_t>(code)));
        codes_.push_back(GenotypeDictionary::kFull);  // the stretch's own full code stays full
        remap_full(result.chunks);
        const size_t loci = table_.genotypes.loci();
        table_.genotypes.append(result.chunks, codes_);
        if (hooks_.text_file) hooks_.text_file->write(result.text.text);
        letters_.insert(letters_.end(), result.text.letters.begin(), result.text.letters.end());
        table_.malformed.add(result.malformed);
        return static_cast<long long>(table_.genotypes.loci() - loci);
    }

    std::vector<char>& letters() { return letters_; }

private:
    // kFull is the last code of the map: a stretch's table may hold it.
    void remap_full(std::vector<GenotypeChunk>& chunks) {
        const uint16_t last = static_cast<uint16_t>(codes_.size() - 1);
        for (GenotypeChunk& chunk : chunks)
            for (uint16_t& code : chunk.table)
                if (code == GenotypeDictionary::kFull) code = last;
    }

    const RegionWindow& window_;
    const LocusHooks& hooks_;
    GenotypeTable& table_;  // the writer's
    // The reader's.
    bool first_read_ = false;
    std::vector<std::unique_ptr<const Header>> headers_;
    // The writer's.
    std::vector<uint16_t> codes_;  // a stretch's codes to the table's
    std::vector<char> letters_;
};

}  // namespace

void read_genotype_table(const std::string& path, int threads, const RegionWindow& window, const LocusHooks& hooks,
                         GenotypeTable& table, Console& console) {
    TableReader reader_of_table(window, hooks, table);
    // With chr= an indexed BGZF input is entered at the chromosome.
    LineReader reader(path, threads, &window);
    engine::Options options;
    options.label = "Loading data ...";
    options.threads = threads;
    // Stretches of many lines: a stretch's last chunk holds fewer than 64
    // loci, and each chunk costs the writers a look at its tables.
    options.min_lines = 256;
    options.chromosome = window.chromosome();
    const engine::Outcome outcome = engine::run_blocks(reader_of_table, reader, options, console);
    table.letters.swap(reader_of_table.letters());
    // A spilled table that cannot be read back is as unusable as the input.
    if (!table.genotypes.seal()) table.unreadable = true;
    report_unreadable_input(reader, path, console);
    report_absent_chromosome(reader, window.chromosome(), outcome.chromosomes, path, console);
    // An input that broke off gives the files of what was read (its warning
    // fails the run); one that gave nothing, or no header, gives none.
    if (reader.unusable() || !table.has_header) table.unreadable = true;
}

void read_genotype_table_by_position(const Settings& settings, GenotypeTable& table, Console& console,
                                     OutputFile* positions) {
    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    LocusHooks hooks;
    if (positions) {
        hooks.keep = [](const std::vector<std::string_view>& columns, LocusText& out) {
            out.text.append(columns[1].data(), columns[1].size());
            out.text += '\n';
        };
        hooks.text_file = positions;
    }
    read_genotype_table(settings.v_input, settings.v_threads, window, hooks, table, console);
}

namespace {

// "a, b, c, d, e, ..." for the first five names of a list and a mark for the rest.
std::string first_names(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < 5; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > 5) text += ", ...";
    return text;
}

bool spaced(std::string_view name) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    return !name.empty() && (space(name.front()) || space(name.back()));
}

// A word a header line gives a column of samples or of populations, compared
// without case and without " #_-.".
bool header_word(std::string_view field) {
    std::string word;
    for (char c : field) {
        if (c == ' ' || c == '#' || c == '_' || c == '-' || c == '.') continue;
        word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const char* const kWords[] = {"sample", "samples", "sampleid", "samplename", "id", "iid",
                                         "individual", "individuals", "indiv", "ind", "name",
                                         "population", "populations", "pop", "popid", "group", "superpopulation",
                                         "superpop", "cluster"};
    for (const char* known : kWords)
        if (word == known) return true;
    return false;
}

std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void read_population_file(const std::string& path, int threads, PopulationTable& table, Console& console) {
    table.path = path;
    std::vector<std::string_view> fields;
    std::string_view line;
    int number = 0;
    int tab_lines = 0;
    int spaced_lines = 0;
    int unnamed_lines = 0;  // "S1," or ",CEU": a population or a sample without a name
    std::vector<std::string> spaced_names;  // `" CEU" (line 2)`
    LineReader reader(path, threads, nullptr, InputKind::Text);
    while (reader.next(line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The byte-order mark some spreadsheets write first is no part of a name.
        if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        if (line.find(',') == std::string_view::npos) {
            ++table.skipped_lines;
            tab_lines += line.find('\t') != std::string_view::npos;
            continue;
        }
        split_leading_fields(line, ',', 3, fields);
        if (fields[0].empty() || fields[1].empty()) {
            ++unnamed_lines;
            continue;
        }
        if (table.first_line == 0) {
            table.first_line = number;
            table.first_sample.assign(fields[0]);
            table.first_population.assign(fields[1]);
        }
        if (spaced(fields[0]) || spaced(fields[1])) {
            ++spaced_lines;
            for (int i = 0; i < 2 && spaced_names.size() < 6; ++i)
                if (spaced(fields[i]))
                    spaced_names.push_back("\"" + std::string(fields[i]) + "\" (line " + std::to_string(number) + ")");
        }
        table.populations[std::string(fields[1])].emplace_back(fields[0]);
        table.samples.emplace_back(fields[0]);
    }
    if (table.skipped_lines > 0)
        console.warn(std::to_string(table.skipped_lines) +
                     (table.skipped_lines == 1 ? " population file line was" : " population file lines were") +
                     " skipped (empty or without a comma)");
    if (unnamed_lines > 0)
        console.warn(plural(unnamed_lines, "population file line names", "population file lines name") +
                     " no sample or no population and " + (unnamed_lines == 1 ? "was" : "were") + " skipped");
    if (tab_lines > 0)
        console.warn(plural(tab_lines, "population file line holds a tab", "population file lines hold tabs") +
                     ": the separator is a comma (sample,population)");
    if (spaced_lines > 0)
        console.warn(plural(spaced_lines, "population file line has", "population file lines have") +
                     " spaces around a name, which are part of it: " + first_names(spaced_names));
    if (reader.failed()) {
        report_unreadable_input(reader, path, console);
        table.unreadable = true;
    }
}

std::vector<std::vector<size_t>> population_columns(const PopulationTable& table,
                                                    const std::vector<std::string>& sample_names) {
    // A name the VCF gives two columns (no valid VCF does, some do) puts
    // both in the population: none is dropped unseen.
    std::unordered_map<std::string_view, std::vector<size_t>> columns_of;
    for (size_t i = 0; i < sample_names.size(); ++i) columns_of[sample_names[i]].push_back(i);
    std::vector<std::vector<size_t>> result;
    result.reserve(table.populations.size());
    for (const auto& [name, samples] : table.populations) {
        std::vector<size_t> columns;
        for (const std::string& sample : samples) {
            auto found = columns_of.find(sample);
            if (found != columns_of.end()) columns.insert(columns.end(), found->second.begin(), found->second.end());
        }
        result.push_back(std::move(columns));
    }
    return result;
}

std::vector<std::string> names_for_format(const std::vector<std::string>& names, std::string_view separators,
                                          const char* what, const std::vector<std::vector<size_t>>& written,
                                          Console& console) {
    std::vector<char> shown(names.size(), written.empty());
    for (const std::vector<size_t>& columns : written)
        for (size_t column : columns) shown[column] = 1;
    std::vector<std::string> result = names;
    std::vector<std::string> changed;
    size_t empty = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        std::string& name = result[i];
        if (name.empty()) {
            name = "_";
            empty += shown[i];
            continue;
        }
        if (name.find_first_of(separators) == std::string::npos) continue;
        if (shown[i]) changed.push_back(name);
        for (char& c : name)
            if (separators.find(c) != std::string_view::npos) c = '_';
    }
    if (!changed.empty())
        console.warn(plural(changed.size(), "sample name holds ", "sample names hold ") + what +
                     ", written as _: " + first_names(changed));
    if (empty > 0) console.warn(plural(empty, "sample name is", "sample names are") + " empty, written as _");
    return result;
}

void warn_population_match(const PopulationTable& table, const std::vector<std::string>& sample_names,
                           const std::string& vcf_name, Console& console, bool unlisted_kept) {
    const std::unordered_set<std::string_view> in_vcf(sample_names.begin(), sample_names.end());
    const std::unordered_set<std::string_view> listed(table.samples.begin(), table.samples.end());
    // A header line: the first line read, its sample not in the VCF, a
    // header's word in either field ("sample,population") or a "#" first.
    const std::string& sample = table.first_sample;
    const std::string& population = table.first_population;
    const bool header = table.first_line > 0 && !in_vcf.count(sample) &&
                        ((!sample.empty() && sample[0] == '#') || header_word(sample) || header_word(population));
    if (header)
        console.warn("Line " + std::to_string(table.first_line) + " of the population file " + table.path +
                     " looks like a header (" + sample + "," + population +
                     "): it was read as a sample of population \"" + population + "\"");
    std::vector<std::string> unlisted;
    for (const std::string& name : sample_names)
        if (!listed.count(name)) unlisted.push_back(name);
    if (!unlisted.empty())
        console.warn(plural(unlisted.size(), "sample of ", "samples of ") + vcf_name +
                     (unlisted.size() == 1 ? " is in no population" : " are in no population") +
                     (unlisted_kept ? ": " : unlisted.size() == 1 ? " and was left out: " : " and were left out: ") +
                     first_names(unlisted));
    std::vector<std::string> absent;
    std::unordered_set<std::string_view> named;
    for (const std::string& name : table.samples)
        if (!in_vcf.count(name) && !(header && name == sample) && named.insert(name).second) absent.push_back(name);
    if (!absent.empty())
        console.warn(plural(absent.size(), "sample of the population file ", "samples of the population file ") +
                     table.path + (absent.size() == 1 ? " is not in " : " are not in ") + vcf_name +
                     (absent.size() == 1 ? " and was left out: " : " and were left out: ") + first_names(absent));
    // A sample listed on several lines is written once per line (in each
    // population naming it); the report counts it once.
    std::vector<std::string> repeated;
    std::unordered_set<std::string_view> seen, told;
    for (const std::string& name : table.samples)
        if (in_vcf.count(name) && !seen.insert(name).second && told.insert(name).second) repeated.push_back(name);
    if (!repeated.empty())
        console.warn(plural(repeated.size(), "sample is", "samples are") + " listed more than once in the population file " +
                     table.path +
                     (unlisted_kept ? (repeated.size() == 1 ? " and counts once, in the first of its populations by name: "
                                                            : " and count once, in the first of their populations by name: ")
                                    : (repeated.size() == 1 ? " and is written once per line: "
                                                            : " and are written once per line: ")) +
                     first_names(repeated));
}

void report_unwritable_genotypes(long count, const std::string& written_as, Console& console) {
    if (count == 0) return;
    console.warn(std::to_string(count) + (count == 1 ? " genotype" : " genotypes") +
                       " held unwritable allele codes, written as " + written_as);
}

void report_calls_beyond_two_alleles(const GenotypeTable& table, const std::vector<std::vector<size_t>>& blocks,
                                     Console& console) {
    std::vector<char> beyond(GenotypeDictionary::kFull + 1, 0);
    bool any = false;
    for (size_t code = 0; code < table.dictionary.size(); ++code)
        if (split_alleles(table.dictionary.text(static_cast<uint16_t>(code)), "/|").count > 2) {
            beyond[code] = 1;
            any = true;
        }
    if (!any) return;
    long count = 0;
    for (const std::vector<size_t>& block : blocks) {
        std::vector<long> calls(block.size(), 0);
        table.genotypes.for_each_locus_of(block.data(), block.size(), calls.data(),
                                          [&beyond](long& state, size_t, uint16_t code) { state += beyond[code]; });
        for (long n : calls) count += n;
    }
    if (count > 0)
        console.warn(std::to_string(count) + (count == 1 ? " call of more than two alleles was written as its first two"
                                                         : " calls of more than two alleles were written as their first two"));
}

bool load_genotypes_for_writing(const std::string& command_word, const Settings& settings, GenotypeTable& table,
                                Console& console, OutputFile* positions) {
    console.title(command_word);
    console.say(2, "Loading data ...", Line::Open);

    if (!settings.table_memory_warning.empty()) console.warn(settings.table_memory_warning);
    table.genotypes.spill_beside(settings.v_output, console, settings.table_memory);
    read_genotype_table_by_position(settings, table, console, positions);
    table.malformed.report(console);
    if (table.unreadable) return false;
    if (!table.has_format) {
        console.warn("This VCF file does not have a FORMAT field. Please check the VCF file");
        console.fail();
        return false;
    }
    if (table.genotypes.loci() == 0) {
        console.warn("No data following these parameters");
        console.fail();
        return false;
    }
    console.say(2, "Loading data ... done");
    return true;
}

std::vector<SamplePiece> sample_pieces(const std::vector<std::vector<size_t>>& groups, size_t per_piece,
                                       const std::vector<LocusRange>& ranges) {
    std::vector<SamplePiece> pieces;
    const bool cut_lines = ranges.size() > 1;
    for (size_t group = 0; group < groups.size(); ++group) {
        const size_t samples = groups[group].size();
        const size_t first_of = pieces.size();
        size_t first = 0;
        do {
            SamplePiece piece;
            piece.group = group;
            piece.first = first;
            if (cut_lines && samples > 0) {
                piece.count = 1;
                for (size_t r = 0; r < ranges.size(); ++r) {
                    piece.range = ranges[r];
                    piece.line_opens = r == 0;
                    piece.line_closes = r + 1 == ranges.size();
                    pieces.push_back(piece);
                }
            } else {
                // Whole samples (none: the group's opening and closing lines).
                piece.count = std::min(per_piece, samples - first);
                if (ranges.size() == 1) piece.range = ranges.front();
                pieces.push_back(piece);
            }
            first += std::max<size_t>(piece.count, 1);
        } while (first < samples);
        pieces[first_of].opens = true;
        pieces.back().closes = true;
    }
    return pieces;
}

std::vector<SamplePiece> line_pieces(const std::vector<std::vector<size_t>>& groups, size_t bytes_per_locus,
                                     const GenotypeMatrix& genotypes) {
    const size_t line = bytes_per_locus * genotypes.loci() + 64;
    const size_t loci = line > kPieceBytes ? kPieceBytes / std::max<size_t>(bytes_per_locus, 1) : genotypes.loci();
    return sample_pieces(groups, samples_per_piece(line), genotypes.locus_ranges(loci));
}

std::vector<LocusRange> GenotypeMatrix::locus_ranges(size_t loci) const {
    std::vector<LocusRange> ranges;
    LocusRange range;
    for (size_t at = 0; at < chunks_.size(); ++at) {
        if (range.loci > 0 && range.loci + chunks_[at].loci > loci) {
            ranges.push_back(range);
            range = LocusRange{at, at, 0};
        }
        range.chunk_end = at + 1;
        range.loci += chunks_[at].loci;
    }
    ranges.push_back(range);
    return ranges;
}
