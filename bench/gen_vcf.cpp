// Seeded generator of large, realistic VCF files for the benchmarks.
//
//   bench_gen_vcf calls  -o FILE [--variants N] [--samples M] [--chromosomes K] [--seed S] [--format GT]
//   bench_gen_vcf phased -o FILE --reference FASTA [--variants N] [--samples M] [--length L] [--seed S]
//
// calls: unphased diploid calls as a caller writes them: FORMAT GT:AD:DP:GQ:PL
// with AD drawn from DP, PL computed from AD and GQ from PL; INFO with AC, AF,
// AN, DP and the six hard-filter annotations, some of them failing; missing
// genotypes in both usual forms, low-depth and unbalanced calls, indels and
// multi-allelic sites. Positions grow over the whole file, so no two variants
// share a POS even across chromosomes.
//
// calls --format GT: a release panel instead, as large reference cohorts
// publish them (2,504 samples for the usual one): phased GT-only calls, no
// missing genotypes, allele frequencies skewed harder to rare, few sites with
// two ALT alleles, INFO AC/AF/AN/NS, every FILTER PASS. Such files are a few
// bytes per genotype, so hundreds of thousands of variants of thousands of
// samples stay a few GB.
//
// phased: a reference of one record (chr1) and phased GT-only calls whose
// REF alleles are taken from it; records are sorted and never overlap.
//
// The same arguments always give the same bytes.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// xoshiro256** seeded through splitmix64: fast and reproducible everywhere.
class Random {
public:
    // Each of the four state words is one splitmix64 step: the seed advances by a fixed increment
    // and is mixed by two multiply-xorshift rounds. The seed is a by-value parameter, so advancing
    // it here leaves the caller's copy unchanged.
    explicit Random(uint64_t seed) {
        for (auto& word : state_) {
            seed += 0x9e3779b97f4a7c15ULL;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }
    // The result is taken from state_[1] before the state is stepped, so the first call already
    // returns a value derived from the seeded state.
    uint64_t next() {
        const uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }
    // The top 53 bits scaled by 2^-53 give a double in [0, 1) on a grid of 2^-53; 1.0 is never
    // returned.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    // Inclusive on both ends: between(1, 199) yields 1 through 199. Requires high >= low.
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1)); }
    bool chance(double p) { return uniform() < p; }
    // Box-Muller: each pair of uniforms yields two normals. The sine one is kept in spare_ and
    // returned, rescaled to that call's mean and sd, by the next call. Calls therefore alternate
    // between drawing two uniforms and drawing none, and every later draw depends on this order.
    double normal(double mean, double sd) {
        if (has_spare_) {
            has_spare_ = false;
            return mean + sd * spare_;
        }
        double u = uniform(), v = uniform();
        // Keeps log(u) finite when uniform() returns exactly 0.
        if (u < 1e-300) u = 1e-300;
        double r = std::sqrt(-2.0 * std::log(u));
        spare_ = r * std::sin(2 * M_PI * v);
        has_spare_ = true;
        return mean + sd * r * std::cos(2 * M_PI * v);
    }

private:
    // k must be between 1 and 63, because a shift by 64 is undefined. The callers pass 7 and 45.
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<uint64_t, 4> state_{};
    double spare_ = 0;
    bool has_spare_ = false;
};

// Buffered output with cheap number formatting.
class Out {
public:
    // A file that cannot be opened prints the path with the system error and ends the process with
    // status 1, so no method ever runs on a null file.
    explicit Out(const char* path) : file_(std::fopen(path, "wb")) {
        if (!file_) {
            std::perror(path);
            std::exit(1);
        }
        // The extra room lets the append that crosses kSize fit before spill writes the buffer
        // out.
        buffer_.reserve(kSize + 65536);
    }
    // Writes what is left, then checks fclose, because stdio can report a buffered write error
    // only at close. Any failure ends the process with status 1, so the file must go out of scope
    // before its bytes are complete on disk.
    ~Out() {
        flush();
        if (std::fclose(file_) != 0) {
            std::perror("close");
            std::exit(1);
        }
    }
    // Every insert appends first and then calls spill, so the buffer passes kSize by at most one
    // piece before it is written.
    Out& operator<<(const std::string& text) {
        buffer_ += text;
        return spill();
    }
    Out& operator<<(const char* text) {
        buffer_ += text;
        return spill();
    }
    Out& operator<<(char c) {
        buffer_ += c;
        return spill();
    }
    // to_chars writes plain decimal with no locale. 24 bytes hold any 64-bit long, including the
    // sign.
    Out& operator<<(long value) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_.append(digits, end);
        return spill();
    }
    // int is widened so that both types share one formatting path.
    Out& operator<<(int value) { return *this << static_cast<long>(value); }
    // A float with `decimals` digits after the point.
    Out& fixed(double value, int decimals) {
        char text[48];
        int size = std::snprintf(text, sizeof text, "%.*f", decimals, value);
        buffer_.append(text, static_cast<size_t>(size));
        return spill();
    }

private:
    // Threshold of 4 MiB at which spill writes the buffer.
    static constexpr size_t kSize = 1 << 22;
    Out& spill() {
        if (buffer_.size() >= kSize) flush();
        return *this;
    }
    // An empty buffer skips fwrite. A short write ends the process with status 1.
    void flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            std::perror("write");
            std::exit(1);
        }
        buffer_.clear();
    }
    std::FILE* file_;
    std::string buffer_;
};

// Indexed with next() & 3, so each of the four bases is equally likely; the trailing NUL is never
// picked.
const char kBases[] = "ACGT";

// Redraws until the base differs from `base`; when `base` is one of ACGT, each try succeeds with
// probability 3/4.
char other_base(Random& random, char base) {
    char c;
    do c = kBases[random.next() & 3];
    while (c == base);
    return c;
}

// A count of 0 or less gives an empty string.
std::string random_bases(Random& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += kBases[random.next() & 3];
    return text;
}

// Genotypes in VCF order (j/k for k = 0..n-1, j = 0..k) with the log10
// probability of a read showing each allele under each genotype.
// Shares of the kinds of site, as cumulative bounds: SNPs below `snp`,
// deletions below `deletion`, insertions below `insertion`, sites with two
// ALT SNPs above.
struct SiteKinds {
    // The bounds must not decrease, because draw_alleles tests them in this order. For example,
    // {0.84, 0.89, 0.93} gives 84% SNPs, 5% deletions, 4% insertions and 7% sites with two ALT
    // alleles.
    double snp, deletion, insertion;
};

// REF and ALT of one site; returns its number of alleles.
int draw_alleles(Random& random, const SiteKinds& kinds, std::string& ref, std::string& alt) {
    // Every site starts from a one-base REF. Indels keep this base as the shared anchor: a
    // deletion extends REF by 1 to 5 bases and keeps only the anchor as ALT, and an insertion
    // appends 1 to 5 bases to the anchor in ALT.
    ref.assign(1, kBases[random.next() & 3]);
    const double kind = random.uniform();
    if (kind < kinds.snp) {
        alt.assign(1, other_base(random, ref[0]));
    } else if (kind < kinds.deletion) {
        ref += random_bases(random, random.between(1, 5));
        alt = ref.substr(0, 1);
    } else if (kind < kinds.insertion) {
        alt = ref + random_bases(random, random.between(1, 5));
    } else {
        // Both ALT bases differ from REF and from each other, so the returned 3 alleles are
        // distinct.
        char a = other_base(random, ref[0]), b;
        do b = other_base(random, ref[0]);
        while (b == a);
        alt = std::string(1, a) + "," + b;
        return 3;
    }
    return 2;
}

// For n = 2 the genotypes are (0,0), (0,1), (1,1); n = 3 adds (0,2), (1,2), (2,2). That makes
// n(n+1)/2 entries, matching the PL count. Each chromosome of a genotype is equally likely to give
// the read, and an erroneous read shows each other base with chance 0.01/3.
struct GenotypeModel {
    int alleles = 0;
    std::vector<std::pair<int, int>> genotypes;
    std::vector<std::vector<double>> log_read;  // [genotype][allele]

    // Worked values: for (0,1) and allele 0, log10(0.5*0.99 + 0.5*0.00333) = -0.304. For (0,0),
    // allele 0 gives log10(0.99) = -0.00436 and allele 1 gives log10(0.00333) = -2.477.
    explicit GenotypeModel(int n) : alleles(n) {
        const double error = 0.01;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j <= k; ++j) genotypes.emplace_back(j, k);
        for (auto [a, b] : genotypes) {
            std::vector<double> row(n);
            for (int x = 0; x < n; ++x) {
                double pa = x == a ? 1 - error : error / 3;
                double pb = x == b ? 1 - error : error / 3;
                row[x] = std::log10(0.5 * pa + 0.5 * pb);
            }
            log_read.push_back(row);
        }
    }
};

struct Options {
    std::string mode;
    std::string output;
    std::string reference;
    // The defaults apply when a flag is absent. length is used only by the phased mode, and
    // chromosomes only by the calls mode.
    long variants = 100000;
    int samples = 100;
    int chromosomes = 2;
    long length = 1000000;
    uint64_t seed = 42;
    bool gt_only = false;  // calls --format GT
};

// Exits with status 2, separate from the status 1 used for I/O failures.
[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: bench_gen_vcf calls  -o FILE [--variants N] [--samples M] [--chromosomes K] [--seed S] "
                 "[--format GT]\n"
                 "       bench_gen_vcf phased -o FILE --reference FASTA [--variants N] [--samples M] "
                 "[--length L] [--seed S]\n");
    std::exit(2);
}

// Flags come in pairs, and a flag not listed ends the run through usage. atoi and atol turn
// unparseable text into 0; that 0 is then rejected for samples, raised to 1 for chromosomes, and
// accepted for variants.
Options parse(int argc, char** argv) {
    if (argc < 2) usage();
    Options options;
    options.mode = argv[1];
    if (options.mode != "calls" && options.mode != "phased") usage();
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        // A trailing flag without a value is rejected rather than read past argv.
        if (i + 1 >= argc) usage();
        std::string value = argv[++i];
        if (word == "-o") options.output = value;
        else if (word == "--reference") options.reference = value;
        else if (word == "--variants") options.variants = std::atol(value.c_str());
        else if (word == "--samples") options.samples = std::atoi(value.c_str());
        else if (word == "--chromosomes") options.chromosomes = std::max(1, std::atoi(value.c_str()));
        else if (word == "--length") options.length = std::atol(value.c_str());
        else if (word == "--seed") options.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (word == "--format" && value == "GT") options.gt_only = true;
        else if (word == "--format" && value == "GT:AD:DP:GQ:PL") options.gt_only = false;
        else usage();
    }
    // Zero variants passes this check. The calls mode then writes a header with no records, and
    // write_phased raises the count to 1.
    if (options.output.empty() || options.variants < 0 || options.samples < 1) usage();
    if (options.mode == "phased" && options.reference.empty()) usage();
    return options;
}

// The index is 0-based and the name 1-based: i = 0 gives S0001. %04d is a minimum width, so index
// 9999 gives S10000.
std::string sample_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%04d", i + 1);
    return name;
}

// ----------------------------------------------------------------- calls

void write_calls(const Options& options) {
    Random random(options.seed);
    Out out(options.output.c_str());
    const long variants = options.variants;
    const int samples = options.samples;
    // The same length is declared for every contig. It allows for the mean step of 100 that
    // between(1, 199) adds per variant, plus margins.
    const long span = 10000 + variants * 100 + 1000;  // room for every position

    out << "##fileformat=VCFv4.2\n"
        << "##FILTER=<ID=PASS,Description=\"All filters passed\">\n"
        << "##FILTER=<ID=LowQual,Description=\"Low quality\">\n"
        << "##FILTER=<ID=SnpCluster,Description=\"SNPs found in clusters\">\n"
        << "##FORMAT=<ID=AD,Number=R,Type=Integer,Description=\"Allelic depths for the ref and alt alleles\">\n"
        << "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Approximate read depth\">\n"
        << "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Genotype Quality\">\n"
        << "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        << "##FORMAT=<ID=PL,Number=G,Type=Integer,Description=\"Normalized, Phred-scaled likelihoods\">\n"
        << "##INFO=<ID=AC,Number=A,Type=Integer,Description=\"Allele count in genotypes\">\n"
        << "##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele Frequency\">\n"
        << "##INFO=<ID=AN,Number=1,Type=Integer,Description=\"Total number of alleles in called genotypes\">\n"
        << "##INFO=<ID=BaseQRankSum,Number=1,Type=Float,Description=\"Z-score of Alt vs. Ref base qualities\">\n"
        << "##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Approximate read depth\">\n"
        << "##INFO=<ID=ExcessHet,Number=1,Type=Float,Description=\"Phred-scaled p-value for exact test of excess "
           "heterozygosity\">\n"
        << "##INFO=<ID=FS,Number=1,Type=Float,Description=\"Phred-scaled p-value using Fisher's exact test to "
           "detect strand bias\">\n"
        << "##INFO=<ID=MQ,Number=1,Type=Float,Description=\"RMS Mapping Quality\">\n"
        << "##INFO=<ID=MQRankSum,Number=1,Type=Float,Description=\"Z-score of Alt vs. Ref read mapping "
           "qualities\">\n"
        << "##INFO=<ID=QD,Number=1,Type=Float,Description=\"Variant Confidence/Quality by Depth\">\n"
        << "##INFO=<ID=ReadPosRankSum,Number=1,Type=Float,Description=\"Z-score of Alt vs. Ref read position "
           "bias\">\n"
        << "##INFO=<ID=SOR,Number=1,Type=Float,Description=\"Symmetric Odds Ratio to detect strand bias\">\n";
    for (int c = 0; c < options.chromosomes; ++c)
        out << "##contig=<ID=chr" << (c + 1) << ",length=" << span << ">\n";
    out << "##source=bench_gen_vcf seed=" << static_cast<long>(options.seed) << "\n";
    out << "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int s = 0; s < samples; ++s) out << '\t' << sample_name(s);
    out << '\n';

    // Indexed by n_alleles - 2, so biallelic sites use models[0].
    const GenotypeModel models[2] = {GenotypeModel(2), GenotypeModel(3)};
    std::string columns;
    // Sized for the three-allele case (3 AD values, 6 genotypes) and reused for every sample.
    // Biallelic sites read only the first 2 and 3 entries.
    std::vector<int> ad(3), pl(6);
    std::vector<double> ll(6);
    // Never reset between chromosomes, so POS keeps growing across contigs and no two records
    // share one.
    long position = 10000;
    // The ceiling of variants / chromosomes, at least 1. For example, 10 variants on 3 chromosomes
    // gives 4, so chr1 and chr2 get 4 records each and chr3 gets 2. With more chromosomes than
    // variants, the last contigs get none.
    const long per_chromosome = std::max(1L, (variants + options.chromosomes - 1) / options.chromosomes);

    for (long v = 0; v < variants; ++v) {
        position += random.between(1, 199);
        const int chromosome = static_cast<int>(v / per_chromosome) + 1;

        // Alleles: mostly SNPs, some indels, some sites with two ALT alleles.
        std::string ref, alt;
        const int n_alleles = draw_alleles(random, {0.84, 0.89, 0.93}, ref, alt);
        const GenotypeModel& model = models[n_alleles - 2];

        // Allele frequencies: many rare variants, some common ones.
        double q = random.uniform();
        // Squaring a uniform skews q toward rare: q lies in [0.01, 0.96), and its median comes
        // from u = 0.5, giving 0.25*0.95 + 0.01 = 0.2475.
        q = q * q * 0.95 + 0.01;
        double freqs[3] = {1 - q, q, 0};
        if (n_alleles == 3) {
            double split = random.uniform(0.2, 0.8);
            freqs[1] = q * split;
            freqs[2] = q * (1 - split);
        }

        columns.clear();
        long ac[3] = {0, 0, 0};
        long an = 0, depth_sum = 0;
        bool any_het = false;
        // Each sample column is built in `columns` and the whole line goes out once INFO is known,
        // because AC, AN and DP depend on every sample.
        for (int s = 0; s < samples; ++s) {
            columns += '\t';
            double r = random.uniform();
            // 2% get the bare form and 2% get the form with zero-filled AD, DP and PL and an empty
            // GQ. Neither counts toward AC, AN or DP.
            if (r < 0.02) {
                columns += "./.";
                continue;
            }
            if (r < 0.04) {
                columns += n_alleles == 2 ? "./.:0,0:0:.:0,0,0" : "./.:0,0,0:0:.:0,0,0,0,0,0";
                continue;
            }
            // Draws one allele per chromosome from freqs. At a biallelic site any x above freqs[0]
            // becomes 1, so allele 2 never appears there.
            auto draw = [&]() {
                double x = random.uniform();
                return x < freqs[0] ? 0 : (x < freqs[0] + freqs[1] || n_alleles == 2) ? 1 : 2;
            };
            int a = draw(), b = draw();
            // Sorted so the genotype is written j/k with j <= k, the order GenotypeModel uses.
            if (a > b) std::swap(a, b);
            // 8% of calls get depth 1 to 7; the rest get normal(22, 7), rounded and raised to at
            // least 1. A called sample therefore always has a depth of at least 1.
            int depth = random.chance(0.08) ? random.between(1, 7)
                                            : std::max(1, static_cast<int>(std::lround(random.normal(22, 7))));
            std::fill(ad.begin(), ad.end(), 0);
            if (a == b) {
                ad[a] = depth;
                // A homozygous call with depth above 4 gets one read moved to the next allele with
                // chance depth%. For example, 0/0 at depth 20 has a 20% chance of AD 19,1; at a
                // biallelic site, 1/1 moves the read to REF.
                if (depth > 4 && random.chance(depth * 0.01)) {  // a sequencing error
                    --ad[a];
                    ++ad[(a + 1) % n_alleles];
                }
            } else {
                any_het = true;
                // 10% of heterozygous calls are unbalanced, with a share of 0.05 to 0.18 on the
                // lower allele.
                double share = random.chance(0.1) ? random.uniform(0.05, 0.18) : 0.5;
                if (random.chance(0.5)) share = 1 - share;  // imbalance either way
                // A normal approximation to a binomial draw: at depth 20 and share 0.5 the mean is
                // 10 and the sd is 2.24. Clamping keeps both AD values non-negative and summing to
                // DP.
                long first = std::lround(random.normal(depth * share, std::sqrt(depth * share * (1 - share))));
                first = std::clamp(first, 0L, static_cast<long>(depth));
                ad[a] = static_cast<int>(first);
                ad[b] = depth - static_cast<int>(first);
            }
            // ll[g] is the log10 likelihood of the AD counts under genotype g, with reads taken as
            // independent. best is the highest ll.
            const size_t g_count = model.genotypes.size();
            double best = -1e300;
            for (size_t g = 0; g < g_count; ++g) {
                double sum = 0;
                for (int x = 0; x < n_alleles; ++x) sum += ad[x] * model.log_read[g][x];
                ll[g] = sum;
                best = std::max(best, sum);
            }
            // Tracks the two lowest PLs. Because the lowest is 0, GQ is the second lowest capped
            // at 99, so 60 in the example above. A tie at 0 gives GQ 0.
            int smallest = 1 << 30, second = 1 << 30;
            for (size_t g = 0; g < g_count; ++g) {
                // PL is scaled to the best genotype, which therefore gets 0, and capped at 9999.
                // For 0/0 with AD 20,0: ll is -0.087, -6.079 and -49.54, giving PL 0,60,495.
                pl[g] = std::min(9999, static_cast<int>(std::lround(-10 * (ll[g] - best))));
                if (pl[g] < smallest) {
                    second = smallest;
                    smallest = pl[g];
                } else if (pl[g] < second) {
                    second = pl[g];
                }
            }
            int gq = std::min(99, second);
            // The column is formatted in a stack buffer and appended once. 2% of heterozygous
            // calls are written with '|' rather than '/'.
            char text[96];
            char* p = text;
            *p++ = static_cast<char>('0' + a);
            *p++ = (a != b && random.chance(0.02)) ? '|' : '/';
            *p++ = static_cast<char>('0' + b);
            *p++ = ':';
            for (int x = 0; x < n_alleles; ++x) {
                if (x) *p++ = ',';
                p = std::to_chars(p, text + sizeof text, ad[x]).ptr;
            }
            *p++ = ':';
            p = std::to_chars(p, text + sizeof text, depth).ptr;
            *p++ = ':';
            p = std::to_chars(p, text + sizeof text, gq).ptr;
            *p++ = ':';
            for (size_t g = 0; g < g_count; ++g) {
                if (g) *p++ = ',';
                p = std::to_chars(p, text + sizeof text, pl[g]).ptr;
            }
            columns.append(text, p);
            // ac[0] counts REF alleles but is never written; only ALT counts go to AC.
            ++ac[a];
            ++ac[b];
            an += 2;
            depth_sum += depth;
        }

        // Site annotations; about one site in ten fails a default hard filter.
        double qd = random.uniform(6, 34), fs = random.chance(0.5) ? 0.0 : random.uniform(0, 14),
               sor = random.uniform(0.3, 2.4), mq = random.normal(59, 1.2), mqrs = random.normal(0, 0.8),
               rprs = random.normal(0.5, 0.7);
        // Each annotation is replaced, with a small chance of its own, by a value from a range
        // outside its usual spread. For example, QD drops to 0.2 to 1.99.
        if (random.chance(0.03)) qd = random.uniform(0.2, 1.99);
        if (random.chance(0.02)) fs = random.uniform(60.5, 180);
        if (random.chance(0.02)) sor = random.uniform(3.1, 9);
        if (random.chance(0.015)) mq = random.uniform(20, 39.9);
        if (random.chance(0.015)) mqrs = random.chance(0.5) ? random.uniform(-12, -2.6) : random.uniform(2.6, 6);
        if (random.chance(0.015)) rprs = random.chance(0.5) ? random.uniform(-6, -1.1) : random.uniform(3.6, 7);
        // normal(59, 1.2) can exceed 60, so MQ is capped after both its draws.
        mq = std::min(mq, 60.0);

        // POS is written as it grew, so chr2 continues where chr1 stopped.
        out << "chr" << chromosome << '\t' << position << '\t';
        // 30% of sites get an rs ID; both bounds fit an int, as between requires.
        if (random.chance(0.3)) out << "rs" << static_cast<long>(random.between(1000, 199999999));
        else out << '.';
        out << '\t' << ref << '\t' << alt << '\t';
        // Example: QD 12.5 and site DP 2000 give QUAL 10000.00. Sites with a low product still get
        // at least 30.
        out.fixed(std::max(30.0, qd * std::max(1L, depth_sum) * 0.4), 2) << '\t';
        double f = random.uniform();
        // FILTER is drawn apart from the annotations: 65% PASS, 15% '.', 12% LowQual, 8%
        // SnpCluster.
        out << (f < 0.65 ? "PASS" : f < 0.80 ? "." : f < 0.92 ? "LowQual" : "SnpCluster") << '\t';
        // When every sample is missing, AN is written as 2 with AC 0, which keeps the AF division
        // finite.
        if (an == 0) an = 2;
        out << "AC=" << ac[1];
        if (n_alleles == 3) out << ',' << ac[2];
        out << ";AF=";
        // Example: AC 41 over AN 190 gives AF=0.216.
        out.fixed(static_cast<double>(ac[1]) / an, 3);
        if (n_alleles == 3) {
            out << ',';
            out.fixed(static_cast<double>(ac[2]) / an, 3);
        }
        out << ";AN=" << an;
        // The three rank-sum keys appear only at sites with a heterozygous call, and the INFO keys
        // stay in alphabetical order either way.
        if (any_het) {
            out << ";BaseQRankSum=";
            // Several random draws happen only inside these branches. Reordering any of them, or
            // the draws in the sample loop, changes every later byte of the file.
            out.fixed(random.normal(0, 1), 3);
        }
        out << ";DP=" << depth_sum << ";ExcessHet=";
        out.fixed(random.uniform(0, 4), 4) << ";FS=";
        out.fixed(fs, 3) << ";MQ=";
        out.fixed(mq, 2);
        if (any_het) {
            out << ";MQRankSum=";
            out.fixed(mqrs, 3);
        }
        out << ";QD=";
        out.fixed(qd, 2);
        if (any_het) {
            out << ";ReadPosRankSum=";
            out.fixed(rprs, 3);
        }
        out << ";SOR=";
        // Each entry of `columns` already begins with its tab.
        out.fixed(sor, 3) << "\tGT:AD:DP:GQ:PL" << columns << '\n';
    }
}

// ----------------------------------------------------------------- panel

// calls --format GT: phased GT-only calls of a release panel.
void write_panel(const Options& options) {
    Random random(options.seed);
    Out out(options.output.c_str());
    const long variants = options.variants;
    const int samples = options.samples;
    // Same contig length rule as write_calls.
    const long span = 10000 + variants * 100 + 1000;

    out << "##fileformat=VCFv4.2\n"
        << "##FILTER=<ID=PASS,Description=\"All filters passed\">\n"
        << "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Phased Genotype\">\n"
        << "##INFO=<ID=AC,Number=A,Type=Integer,Description=\"Allele count in genotypes\">\n"
        << "##INFO=<ID=AF,Number=A,Type=Float,Description=\"Allele Frequency\">\n"
        << "##INFO=<ID=AN,Number=1,Type=Integer,Description=\"Total number of alleles in called genotypes\">\n"
        << "##INFO=<ID=NS,Number=1,Type=Integer,Description=\"Number of samples with data\">\n";
    for (int c = 0; c < options.chromosomes; ++c)
        out << "##contig=<ID=chr" << (c + 1) << ",length=" << span << ">\n";
    out << "##source=bench_gen_vcf seed=" << static_cast<long>(options.seed) << " format=GT\n";
    out << "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int s = 0; s < samples; ++s) out << '\t' << sample_name(s);
    out << '\n';

    // Each sample owns four bytes, written as tab, allele, '|', allele. Only bytes 1 to 3 are
    // overwritten at each site, so the tabs at multiples of 4 stay in place.
    std::string columns(static_cast<size_t>(samples) * 4, '\t');
    long position = 10000;
    const long per_chromosome = std::max(1L, (variants + options.chromosomes - 1) / options.chromosomes);
    for (long v = 0; v < variants; ++v) {
        position += random.between(1, 199);
        const int chromosome = static_cast<int>(v / per_chromosome) + 1;

        std::string ref, alt;
        const int n_alleles = draw_alleles(random, {0.90, 0.94, 0.98}, ref, alt);
        // Most variants of a large panel are rare: the share of ALT alleles
        // is drawn as the cube of a uniform number.
        double q = random.uniform();
        // The cube skews q harder toward rare than in write_calls: q lies in [0.0002, 0.9002),
        // with median 0.125*0.9 + 0.0002 = 0.1127.
        q = q * q * q * 0.9 + 0.0002;
        // Since second < q, one uniform draw picks the allele: x < second gives 2, second <= x < q
        // gives 1, and x >= q gives REF. At biallelic sites second is 0, so allele 2 never
        // appears.
        const double second = n_alleles == 3 ? q * random.uniform(0.2, 0.8) : 0;  // share of the second ALT
        long ac[3] = {0, 0, 0};
        for (int s = 0; s < samples; ++s) {
            char* p = &columns[static_cast<size_t>(s) * 4 + 1];
            for (int h = 0; h < 2; ++h) {
                double x = random.uniform();
                int allele = x >= q ? 0 : x < second ? 2 : 1;
                ++ac[allele];
                p[h * 2] = static_cast<char>('0' + allele);
            }
            p[1] = '|';
        }
        // Every sample is called, so AN is always twice the sample count.
        const long an = 2L * samples;
        out << "chr" << chromosome << '\t' << position << '\t';
        // 90% of panel sites carry an rs ID, against 30% in write_calls.
        if (random.chance(0.9)) out << "rs" << static_cast<long>(random.between(1000, 199999999));
        else out << '.';
        out << '\t' << ref << '\t' << alt << "\t100\tPASS\tAC=" << ac[1];
        if (n_alleles == 3) out << ',' << ac[2];
        out << ";AF=";
        // Six decimals keep a single ALT allele visible: with 2504 samples, 1/5008 prints as
        // 0.000200.
        out.fixed(static_cast<double>(ac[1]) / an, 6);
        if (n_alleles == 3) {
            out << ',';
            out.fixed(static_cast<double>(ac[2]) / an, 6);
        }
        out << ";AN=" << an << ";NS=" << samples << "\tGT" << columns << '\n';
    }
}

// ----------------------------------------------------------------- phased

void write_phased(const Options& options) {
    Random random(options.seed);
    // At least 1000 bases, so the 20-base margins and step below stay positive.
    const long length = std::max(1000L, options.length);
    std::string reference;
    reference.reserve(static_cast<size_t>(length));
    // GC content takes a random walk of up to 0.01 per base, clamped to [0.3, 0.65]. Each base is
    // G or C with that chance, otherwise A or T.
    double gc = 0.42;
    for (long i = 0; i < length; ++i) {
        gc = std::clamp(gc + random.uniform(-0.01, 0.01), 0.3, 0.65);
        bool strong = random.uniform() < gc;
        reference += strong ? "GC"[random.next() & 1] : "AT"[random.next() & 1];
    }
    {
        // Scoped so that the FASTA is flushed and closed before the VCF is opened.
        Out fasta(options.reference.c_str());
        fasta << ">chr1\n";
        // 60 bases per line; substr shortens the last line when length is not a multiple of 60.
        for (long i = 0; i < length; i += 60) fasta << reference.substr(static_cast<size_t>(i), 60) << '\n';
    }

    Out out(options.output.c_str());
    out << "##fileformat=VCFv4.2\n"
        << "##FILTER=<ID=PASS,Description=\"All filters passed\">\n"
        << "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Phased Genotype\">\n"
        << "##contig=<ID=chr1,length=" << length << ">\n"
        << "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int s = 0; s < options.samples; ++s) out << '\t' << sample_name(s);
    out << '\n';

    // Spread the records evenly; each record ends before the next begins.
    const long variants = std::max(1L, options.variants);
    // Example: length 1,000,000 and 100,000 variants give step 9, so each record advances 4 to 13
    // bases. The floor of 8 keeps each advance at least 4.
    const long step = std::max(8L, (length - 20) / variants);
    // POS is 1-based; the reference string is indexed from 0.
    long position = 10;
    for (long v = 0; v < variants; ++v) {
        position += random.between(static_cast<int>(step / 2), static_cast<int>(step * 3 / 2));
        // Stops once POS passes length - 10, so fewer records than requested can be written. The
        // margin keeps reference[position + span - 2] in range for spans up to 5.
        if (position > length - 10) break;
        const char base = reference[static_cast<size_t>(position - 1)];
        std::string ref(1, base), alt;
        double kind = random.uniform();
        if (kind < 0.06) {  // deletion, left-aligned
            int span = random.between(2, 5);
            // When these two reference bases are equal, no deletion is made and alt stays empty,
            // so the site becomes a SNP below.
            if (reference[static_cast<size_t>(position - 2)] != reference[static_cast<size_t>(position + span - 2)]) {
                ref = reference.substr(static_cast<size_t>(position - 1), static_cast<size_t>(span));
                alt = ref.substr(0, 1);
            }
        } else if (kind < 0.12) {  // insertion, left-aligned
            // Inserts 1 to 4 bases after the anchor; the last inserted base differs from the
            // anchor.
            alt = ref + random_bases(random, random.between(0, 3)) + other_base(random, base);
        }
        // Reached by SNPs and by rejected deletions.
        if (alt.empty()) alt = std::string(1, other_base(random, base));
        // Each site has its own ALT frequency, used for each haplotype independently.
        double q = random.uniform(0.05, 0.6);
        out << "chr1\t" << position << "\t.\t" << ref << '\t' << alt << "\t60\tPASS\t.\tGT";
        for (int s = 0; s < options.samples; ++s) {
            out << '\t' << (random.uniform() < q ? '1' : '0') << '|' << (random.uniform() < q ? '1' : '0');
        }
        out << '\n';
        // Moves past the deleted bases so the next record starts after this REF ends. For example,
        // a 5-base REF at 1000 ends at 1004; position becomes 1004, and the next POS is at least
        // 1008.
        position += static_cast<long>(ref.size()) - 1;
    }
}

}  // namespace

// --format GT affects only the calls mode; the phased mode ignores it.
int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    if (options.mode == "calls" && options.gt_only) write_panel(options);
    else if (options.mode == "calls") write_calls(options);
    else write_phased(options);
    return 0;
}
