// Genotypes held for the conversions that write sample by sample (haploview,
// arlequin, genepop): the whole VCF must be read before the first sample line
// can be written, so every genotype is kept as a code into a dictionary of
// the distinct genotype texts, packed into the few bits each locus needs.
// Little else is kept per locus (haploview's allele letters): what the
// writers need of a site's columns goes to the output as it is read.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ordered_pieces.h"
#include "io/output_file.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "run/command.h"

class Console;
struct Settings;

// Numbers the distinct genotype texts (the part of a sample column before the
// first ":", "|" read as "/"). A file holds few of them (0/0, 0/1, ./., ...),
// so the writers work out each one's output once.
class GenotypeDictionary {
public:
    // Given instead of a new number once every number is taken.
    static constexpr uint16_t kFull = 0xFFFF;
    static constexpr size_t kCapacity = 0xFFFF;

    GenotypeDictionary();

    uint16_t code(std::string_view text) {
        // The usual genotype, one digit each side of "/" or "|", is found
        // by its two digits.
        if (text.size() == 3) {
            const unsigned first = static_cast<unsigned>(static_cast<unsigned char>(text[0])) - '0';
            const unsigned second = static_cast<unsigned>(static_cast<unsigned char>(text[2])) - '0';
            if (first < 10 && second < 10 && (text[1] == '/' || text[1] == '|')) {
                uint32_t& known = digit_codes_[first * 10 + second];
                if (known == 0) known = uint32_t{short_code(text)} + 1;
                return static_cast<uint16_t>(known - 1);
            }
        }
        return short_code(text);
    }

    size_t size() const { return texts_.size(); }
    const std::string& text(uint16_t code) const { return texts_[code]; }
    // Forgets every text (a worker's dictionary, from stretch to stretch).
    void clear();

private:
    uint16_t short_code(std::string_view text) {
        if (text.size() <= 7) {
            uint64_t key = short_key(text);
            size_t slot = slot_of(key);
            while (short_keys_[slot] != 0) {
                if (short_keys_[slot] == key) return short_codes_[slot];
                slot = (slot + 1) & (short_keys_.size() - 1);
            }
            return add_short(text, key, slot);
        }
        return long_code(text);
    }
    // Phase is dropped: "|" is taken for "/" (every writer cuts at both alike),
    // so a phased file holds as few distinct genotypes as an unphased one.
    static char unphased(char c) { return c == '|' ? '/' : c; }
    static uint64_t short_key(std::string_view text) {
        // Most genotypes are "a/b": their key without a loop.
        if (text.size() == 3)
            return (static_cast<uint64_t>(static_cast<unsigned char>(text[0])) |
                    static_cast<uint64_t>(static_cast<unsigned char>(unphased(text[1]))) << 8 |
                    static_cast<uint64_t>(static_cast<unsigned char>(text[2])) << 16)
                       << 8 |
                   4;
        uint64_t bytes = 0;
        for (size_t i = 0; i < text.size(); ++i)
            bytes |= static_cast<uint64_t>(static_cast<unsigned char>(unphased(text[i]))) << (8 * i);
        return (bytes << 8) | (text.size() + 1);  // never 0: 0 marks a free slot
    }
    size_t slot_of(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (short_keys_.size() - 1);
    }
    uint16_t add_short(std::string_view text, uint64_t key, size_t slot);
    uint16_t long_code(std::string_view text);

    std::vector<std::string> texts_;
    std::array<uint32_t, 100> digit_codes_{};  // [10 * first + second]: code + 1, 0 while unknown
    std::vector<uint64_t> short_keys_;
    std::vector<uint16_t> short_codes_;
    size_t short_used_ = 0;
    std::unordered_map<std::string, uint16_t> long_codes_;
};

// A stretch of the table's loci: the chunks from `chunk_begin` up to
// `chunk_end`, which hold `loci` loci.
struct LocusRange {
    size_t chunk_begin = 0;
    size_t chunk_end = 0;
    size_t loci = 0;
};

// Genotype codes, one per sample and locus, packed: loci are stored in
// chunks of up to 64, and each locus keeps a small table of the codes it
// holds, so that a sample's genotype there takes only as many bits as that
// table needs (2 for a site with at most four distinct genotypes, the usual
// case; 1, 4, 8 or 16 otherwise). Inside a chunk the bits are kept sample by
// sample, so a writer reads each sample's loci as one contiguous run, and a
// growing table is never copied.
struct GenotypeChunk {
    static constexpr size_t kLoci = 64;
    size_t first = 0;  // its first locus
    size_t loci = 0;
    size_t bytes_per_sample = 0;
    size_t size = 0;                // bytes of packed bits, slack for word reads included
    uint8_t width[kLoci];           // bits per genotype at each locus
    uint32_t table_at[kLoci];       // where each locus's codes begin in `table`
    std::vector<uint16_t> table;    // the codes each locus holds, in its own order
    std::unique_ptr<uint8_t[]> data;  // the packed bits, unless spilled
    uint64_t spilled_at = 0;          // where they lie in the spill file
    const uint8_t* bytes = nullptr;   // the packed bits, wherever they are
};

// Packs loci, row by row, into chunks: a worker's side of the table. Rows
// arrive into a small tile that is packed every 64 loci.
class ChunkPacker {
public:
    ChunkPacker();
    // Starts over for rows of `samples` codes; chunks go to `out`.
    void start(size_t samples, std::vector<GenotypeChunk>* out);

    // The slots of the next locus: set(sample, code) for every sample, then
    // commit_locus(). Without a commit the next begin_locus() reuses them.
    struct Row {
        uint16_t* codes;
        void set(size_t sample, uint16_t code) { codes[sample] = code; }
    };
    Row begin_locus() { return Row{tile_.data() + pending_ * samples_}; }
    void commit_locus() {
        if (++pending_ == GenotypeChunk::kLoci) pack();
    }
    // Packs the loci still in the tile.
    void finish() {
        if (pending_ > 0) pack();
    }

private:
    void pack();

    size_t samples_ = 0;
    size_t pending_ = 0;  // loci in the tile
    std::vector<GenotypeChunk>* out_ = nullptr;
    // A sample's bits in a chunk: at most 64 loci of 16 bits.
    static constexpr size_t kWordsPerSample = GenotypeChunk::kLoci * 16 / 32;

    std::vector<uint16_t> tile_;
    std::vector<uint64_t> acc_;    // per sample: its bits not yet in a word
    std::vector<uint32_t> words_;  // per sample, kWordsPerSample words of its bits
    std::vector<uint32_t> seen_;        // per code: the locus that last met it
    std::vector<uint16_t> local_of_;    // per code: its place in that locus's table
    uint32_t locus_stamp_ = 0;
};

// The whole table: chunks in locus order, kept in memory up to a limit and
// in a hidden file beside the output past it.
class GenotypeMatrix {
public:
    GenotypeMatrix();
    ~GenotypeMatrix();
    void reset(size_t samples);

    // Once the packed chunks hold `limit` bytes, later chunks go to a hidden
    // temporary file beside `output` and are read back through the page
    // cache: a table larger than the memory it may take does not end the run.
    void spill_beside(const std::string& output, Console& console, uint64_t limit);
    size_t samples() const { return samples_; }
    size_t loci() const { return loci_; }
    // Bytes held by the packed chunks (for measurements).
    size_t packed_bytes() const { return packed_bytes_; }

    // Appends the chunks a packer made, their codes turned into the table's
    // own through `codes` (empty: they are the table's own already).
    void append(std::vector<GenotypeChunk>& chunks, const std::vector<uint16_t>& codes);

    // Loci one at a time, packed as they come (tests, and readers on one thread).
    using Row = ChunkPacker::Row;
    Row begin_locus() { return packer_.begin_locus(); }
    void commit_locus();

    // Stores the last loci; call once all loci are in, before for_each_locus.
    // False when a spilled table cannot be read back (a warning is given).
    bool seal();

    // Calls visit(locus, code) for every locus of `sample`, in locus order.
    template <typename Visit>
    void for_each_locus(size_t sample, Visit&& visit) const {
        struct None {};
        None none;
        for_each_locus_of(&sample, 1, &none, [&visit](None&, size_t locus, uint16_t code) { visit(locus, code); });
    }

    // Calls visit(state, locus, code) for every locus of each sample
    // samples[j], j < count, with states[j] as `state`: chunk by chunk, and
    // inside a chunk sample by sample, so that what a chunk keeps of its loci
    // is read from memory once for them all. Each sample's loci come in locus
    // order. While one sample's loci of a chunk are visited its state is a
    // local copy, and what the chunk holds is read into locals: the bytes a
    // visit writes may alias anything, and this way they make nothing be
    // read again. With `range`, only the loci of its chunks.
    template <typename State, typename Visit>
    void for_each_locus_of(const size_t* samples, size_t count, State* states, Visit&& visit) const {
        for_each_locus_of(samples, count, states, visit, LocusRange{0, chunks_.size(), loci_});
    }
    template <typename State, typename Visit>
    void for_each_locus_of(const size_t* samples, size_t count, State* states, Visit&& visit,
                           const LocusRange& range) const {
        for (size_t at = range.chunk_begin; at < range.chunk_end; ++at) {
            const GenotypeChunk& chunk = chunks_[at];
            const size_t first = chunk.first;
            const size_t loci = chunk.loci;
            const uint8_t* const widths = chunk.width;
            const uint32_t* const table_at = chunk.table_at;
            const uint16_t* const table = chunk.table.data();
            const uint8_t* const packed = chunk.bytes;
            const size_t bytes_per_sample = chunk.bytes_per_sample;
            for (size_t j = 0; j < count; ++j) {
                State state = states[j];
                const uint8_t* bytes = packed + samples[j] * bytes_per_sample;
                uint64_t bits = 0;  // read but not yet used, lowest first
                unsigned held = 0;
                for (size_t i = 0; i < loci; ++i) {
                    const unsigned width = widths[i];
                    if (held < width) {
                        uint32_t next = 0;
                        std::memcpy(&next, bytes, 4);
                        bytes += 4;
                        bits |= static_cast<uint64_t>(next) << held;
                        held += 32;
                    }
                    const uint32_t local = static_cast<uint32_t>(bits & ((1u << width) - 1));
                    bits >>= width;
                    held -= width;
                    visit(state, first + i, table[table_at[i] + local]);
                }
                states[j] = state;
            }
        }
    }

    // The loci cut at chunk bounds into stretches of at most about `loci`
    // loci each (a chunk at least); one stretch of every locus when they
    // are no more than that.
    std::vector<LocusRange> locus_ranges(size_t loci) const;

private:
    void spill(GenotypeChunk& chunk);

    size_t samples_ = 0;
    size_t loci_ = 0;
    size_t packed_bytes_ = 0;
    std::deque<GenotypeChunk> chunks_;  // grows without moving the chunks already held
    ChunkPacker packer_;                // for loci given one at a time
    std::vector<GenotypeChunk> packed_;
    size_t committed_ = 0;  // loci given one at a time
    // The spill file, made when the packed bits first pass the limit.
    std::string spill_beside_;
    Console* console_ = nullptr;
    uint64_t limit_ = UINT64_MAX;
    std::unique_ptr<ScratchFile> spill_;
    bool spill_failed_ = false;
};

// The first two allele codes of a genotype text, cut at "/" or "|" alike
// (phase is dropped). A lone "." is a missing genotype: two "." codes.
struct AlleleCodes {
    std::string_view first;
    std::string_view second;
    bool has_second = false;
};
AlleleCodes split_allele_codes(std::string_view genotype);

// An allele number: a non-empty run of decimal digits and nothing else.
bool read_allele_number(std::string_view code, long& number);

// What the conversions read from a VCF.
struct GenotypeTable {
    bool has_header = false;
    bool has_format = false;
    std::string first_header_column;        // its length sets arlequin's indent
    std::vector<std::string> sample_names;  // the header columns after FORMAT
    GenotypeDictionary dictionary;
    GenotypeMatrix genotypes;
    std::vector<char> letters;              // what the reading hooks kept per locus
    MalformedLines malformed;
    bool unreadable = false;  // the input failed to open or read, or is not a VCF (already reported)
};

// What the writers need of each kept line besides its genotypes, made by a
// worker as it reads the line and handed over in input order.
struct LocusText {
    std::string text;           // written, as it is, to the file the hooks name
    std::vector<char> letters;  // kept in memory (haploview's allele letters)
};

// Hooks of the reading pass; `columns` holds the columns up to the first
// sample column (at least `min_columns` of them). They run on any thread.
struct LocusHooks {
    // A data line with fewer columns than this, or than the header, is malformed.
    size_t min_columns = 2;
    // Judged before the region window: false skips the line.
    bool (*wanted)(const std::vector<std::string_view>& columns) = nullptr;
    // Called for each kept line, before its genotypes are stored.
    void (*keep)(const std::vector<std::string_view>& columns, LocusText& out) = nullptr;
    // Where each kept line's text goes, in input order.
    OutputFile* text_file = nullptr;
};

// One pass over the VCF `path`: the first column header line sets the sample
// columns (those after the last "FORMAT"); every data line inside the region
// window with at least the header's columns becomes a locus (columns past
// the header's are ignored). A trailing "\r" (Windows line ends) is not part
// of any line. Workers read the genotypes of blocks of lines and pack them;
// the blocks join the table in input order.
void read_genotype_table(const std::string& path, int threads, const RegionWindow& window, const LocusHooks& hooks,
                         GenotypeTable& table, Console& console);

// The arlequin and genepop reading: every line in the window is a locus,
// known by its POS text, which goes to `positions` (genepop writes them
// straight to its output; nothing per locus stays in memory) unless it is
// nothing.
void read_genotype_table_by_position(const Settings& settings, GenotypeTable& table, Console& console,
                                     OutputFile* positions = nullptr);

// The common start of arlequin and genepop: the title, "Loading data ...",
// the table of the input by position. False (with the warnings and a failed
// run) when there is nothing to write.
bool load_genotypes_for_writing(const std::string& command_word, const Settings& settings, GenotypeTable& table,
                                Console& console, OutputFile* positions = nullptr);

// The population file option of arlequin and genepop: its help line, and
// the check that it exists when named.
inline const HelpOption kPopulationHelp = {"pop", "file with sample definition, one per line. E.g. HG000096,CEU"};
inline const InputCheck kPopulationInput = {&Settings::v_pop, "The POP file could not be found.", true};

// Population file: "sample,population" per line. Populations in byte-wise
// order of their names; samples in file order. Lines that are empty or hold
// no comma are skipped and counted in one warning; a trailing "\r" is not
// part of the population name. What the file itself shows is warned about
// as it is read: skipped lines, tabs (the separator is a comma), names with
// spaces around them (kept in the names).
struct PopulationTable {
    std::map<std::string, std::vector<std::string>> populations;
    int skipped_lines = 0;     // empty or without a comma
    bool unreadable = false;   // already reported
    std::string path;
    std::vector<std::string> samples;  // every listed sample, in file order (repeats kept)
    int first_line = 0;                // the number of the first line read (0: none), and its two names
    std::string first_sample;
    std::string first_population;
};
void read_population_file(const std::string& path, int threads, PopulationTable& table, Console& console);

// The sample columns to write for each population: listed samples absent
// from the VCF are left out. Index i of the result is the i-th population.
std::vector<std::vector<size_t>> population_columns(const PopulationTable& table,
                                                    const std::vector<std::string>& sample_names);

// The warnings of a population file against the samples of the VCF named
// `vcf_name` (every caller of population_columns gives them): a first line
// that looks like a header, VCF samples in no population, and listed samples
// that are not in the VCF, each naming up to five samples. With
// `unlisted_kept` (the cohort report), VCF samples in no population are
// still counted, only outside every population.
// The sample names as a file that cuts its lines at `separators` can hold
// them: each such byte becomes '_' (a PED or arlequin line at a space, a
// genepop line at its comma), and an empty name is "_". The names changed
// among the columns written (`written`: the columns of each population;
// empty: every column) are told in a warning that calls the bytes `what`
// ("a space or tab").
std::vector<std::string> names_for_format(const std::vector<std::string>& names, std::string_view separators,
                                          const char* what, const std::vector<std::vector<size_t>>& written,
                                          Console& console);

void warn_population_match(const PopulationTable& table, const std::vector<std::string>& sample_names,
                           const std::string& vcf_name, Console& console, bool unlisted_kept = false);

// A piece of sample lines made on a worker: `count` samples of group
// `group` (a population), from its `first`. A group's first piece opens it
// and its last closes it; a group without samples has one piece that does
// both, so that its opening and closing lines are still written. Where one
// sample's line is longer than a piece, a piece is a stretch of one
// sample's line: the loci of `range`, from the start of the line
// (line_opens) or to its end (line_closes) or neither.
struct SamplePiece {
    size_t group = 0;
    size_t first = 0;
    size_t count = 0;
    bool opens = false;
    bool closes = false;
    LocusRange range;
    bool line_opens = true;
    bool line_closes = true;
};

// The pieces of every group in turn: one run of the workers over the whole
// file, with no wait between groups. With at most one locus range, pieces
// of at most `per_piece` samples that hold the range (if any); with more,
// each sample's line cut at the ranges, a piece each.
std::vector<SamplePiece> sample_pieces(const std::vector<std::vector<size_t>>& groups, size_t per_piece,
                                       const std::vector<LocusRange>& ranges = {});

// The pieces of about kPieceBytes that a writer of one line a sample, of at
// most `bytes_per_locus` a locus, makes of `groups`: a few samples each, or
// stretches of one sample's line where a line is longer.
std::vector<SamplePiece> line_pieces(const std::vector<std::vector<size_t>>& groups, size_t bytes_per_locus,
                                     const GenotypeMatrix& genotypes);

// Lays out in `text` the lines of a piece from line_pieces, one a sample:
// head(j) writes line j's head where the piece starts its lines, then come
// `bytes_per_locus` a locus of the piece's range, not yet written, and the
// line end where the piece ends its lines, and room for 8 bytes past the
// last. Returns where each line's genotypes go.
template <class Head>
std::vector<char*> lay_out_lines(const SamplePiece& piece, size_t bytes_per_locus, engine::PieceText& text,
                                 const Head& head) {
    const size_t room = bytes_per_locus * piece.range.loci;
    text.reserve(text.size() + piece.count * (room + 64));  // heads of up to 63 bytes without moving
    std::vector<size_t> at(piece.count);
    for (size_t j = 0; j < piece.count; ++j) {
        if (piece.line_opens) head(j);
        at[j] = text.size();
        text.extend(room);
        if (piece.line_closes) text.push_back('\n');
    }
    text.reserve(text.size() + 8);  // a writer may copy 8 bytes where 7 are left
    std::vector<char*> starts(piece.count);
    for (size_t j = 0; j < piece.count; ++j) starts[j] = text.data() + at[j];
    return starts;
}

// Bytes of lines a piece made on a worker holds, about: larger pieces ran
// slower (they leave the caches before they are written).
inline constexpr size_t kPieceBytes = size_t{1} << 20;

// How many samples the writers put in one piece of output made on a worker:
// about kPieceBytes of lines, one sample at least. The samples of a piece
// are made in one walk over the table (for_each_locus_of).
inline size_t samples_per_piece(size_t bytes_per_sample) {
    return bytes_per_sample >= kPieceBytes ? 1 : kPieceBytes / bytes_per_sample;
}

// The common warning of the three writers for genotypes whose allele codes
// their format cannot show (those alleles are written as missing); nothing
// when `count` is 0.
void report_unwritable_genotypes(long count, const std::string& written_as, Console& console);

// Whether a code of the table may stand for a genotype its format cannot
// write (`shown`: per code, what it is written as, with its `unwritable`):
// a text of the dictionary, or the last entry, which stands for every text
// past a full dictionary. The codes index `shown` as they are: kFull comes
// only once the dictionary is full, and is then its size.
template <class Shown>
bool any_unwritable(const std::vector<Shown>& shown) {
    static_assert(GenotypeDictionary::kFull == GenotypeDictionary::kCapacity, "kFull follows the last code");
    if (shown.size() - 1 == GenotypeDictionary::kFull) return true;
    for (size_t code = 0; code + 1 < shown.size(); ++code)
        if (shown[code].unwritable) return true;
    return false;
}

// Calls of more than two alleles ("0/0/1/1", a polyploid call) among the
// written samples' (`blocks`): the formats hold two alleles a call, and such
// a call is written as its first two. One warning counts them. The table is
// walked again only when its dictionary holds such a text.
void report_calls_beyond_two_alleles(const GenotypeTable& table, const std::vector<std::vector<size_t>>& blocks,
                                     Console& console);
