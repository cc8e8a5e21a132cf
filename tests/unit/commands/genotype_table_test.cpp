// The genotype table of haploview, arlequin and genepop: the dictionary of
// genotype texts, the code matrix, and allele codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/genotype_table.h"

namespace {

TEST(GenotypeDictionary, OneCodePerDistinctTextShortOrLong) {
    GenotypeDictionary dictionary;
    const std::vector<std::string> texts = {"0/0", "0/1", "", ".", "1234567", "12345678", "0/0/0/0/1", "0/00",
                                            "1/0", "9/9", "./.", "0-1", "a/b"};
    std::vector<uint16_t> codes;
    for (const std::string& text : texts) codes.push_back(dictionary.code(text));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(dictionary.code(texts[i]), codes[i]) << texts[i];
        EXPECT_EQ(dictionary.text(codes[i]), texts[i]);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(codes[i], codes[j]) << texts[i] << " vs " << texts[j];
    }
    EXPECT_EQ(dictionary.size(), texts.size());
    // Phase is dropped: a phased genotype is its unphased twin.
    EXPECT_EQ(dictionary.code("0|1"), codes[1]);
    EXPECT_EQ(dictionary.code("0/0|0/0|1"), codes[6]);
    EXPECT_EQ(dictionary.code("9|9"), codes[9]);
    EXPECT_EQ(dictionary.size(), texts.size());
    // A cleared dictionary numbers from the start again, the usual genotypes too.
    dictionary.clear();
    EXPECT_EQ(dictionary.code("1/0"), 0);
    EXPECT_EQ(dictionary.code("0/0"), 1);
    EXPECT_EQ(dictionary.text(0), "1/0");
}

TEST(GenotypeDictionary, WhenFullNewTextsGetTheFullCodeAndKnownOnesKeepTheirs) {
    GenotypeDictionary dictionary;
    for (size_t i = 0; i < GenotypeDictionary::kCapacity; ++i) dictionary.code(std::to_string(i) + "/x");
    EXPECT_EQ(dictionary.size(), GenotypeDictionary::kCapacity);
    EXPECT_EQ(dictionary.code("new"), GenotypeDictionary::kFull);
    EXPECT_EQ(dictionary.code("a long new genotype"), GenotypeDictionary::kFull);
    EXPECT_EQ(dictionary.code("12/x"), 12);
    EXPECT_EQ(dictionary.code("0/1"), GenotypeDictionary::kFull);
    EXPECT_EQ(dictionary.code("0|1"), GenotypeDictionary::kFull);
    EXPECT_EQ(dictionary.size(), GenotypeDictionary::kCapacity);
}

// Each locus packs its genotypes in as few bits as its own table of codes
// needs: every width, side by side in one chunk, comes back whole, and a
// site of at most four genotypes costs two bits a sample.
TEST(GenotypeMatrix, PacksEachLocusInTheBitsItsCodesNeed) {
    const size_t samples = 700;
    // Distinct codes per locus: 1 and 2 (1 bit), 3 and 4 (2), 5 and 16 (4),
    // 17 and 256 (8), 257 and 700 (16), in a repeating pattern.
    const size_t distinct[] = {1, 2, 3, 4, 5, 16, 17, 256, 257, 700, 4, 4, 4};
    auto code = [&](size_t locus, size_t sample) {
        const size_t kinds = distinct[locus % (sizeof distinct / sizeof distinct[0])];
        return static_cast<uint16_t>((sample * 7919 + locus * 31) % kinds + (locus % 5) * 1000);
    };
    GenotypeMatrix matrix;
    matrix.reset(samples);
    const size_t loci = 150;
    for (size_t locus = 0; locus < loci; ++locus) {
        GenotypeMatrix::Row row = matrix.begin_locus();
        for (size_t s = 0; s < samples; ++s) row.set(s, code(locus, s));
        matrix.commit_locus();
    }
    matrix.seal();
    for (size_t s = 0; s < samples; ++s) {
        size_t next = 0;
        matrix.for_each_locus(s, [&](size_t locus, uint16_t value) {
            ASSERT_EQ(locus, next++);
            ASSERT_EQ(value, code(locus, s)) << "locus " << locus << " sample " << s;
        });
        ASSERT_EQ(next, loci);
    }

    // Biallelic sites (0/0, 0/1, 1/1, ./.): two bits a genotype.
    GenotypeMatrix biallelic;
    biallelic.reset(2504);
    for (size_t locus = 0; locus < 6400; ++locus) {
        GenotypeMatrix::Row row = biallelic.begin_locus();
        for (size_t s = 0; s < 2504; ++s) row.set(s, static_cast<uint16_t>((s + locus) % 4));
        biallelic.commit_locus();
    }
    biallelic.seal();
    EXPECT_LE(biallelic.packed_bytes(), 6400 * 2504 / 4 + 100 * 1000);
}

// Codes come back per sample in locus order across tiles, before and after
// the table moves from one byte to two bytes per code (locus 150 on); a row
// begun but not committed (a malformed line) leaves no trace.
TEST(GenotypeMatrix, ReturnsEachSamplesCodesInLocusOrder) {
    auto expected = [](size_t locus, size_t sample) {
        return static_cast<uint16_t>(locus < 150 ? (locus + sample) % 256 : 1000 + locus * 3 + sample);
    };
    for (size_t loci : {size_t{0}, size_t{64}, size_t{100}, size_t{200}}) {
        GenotypeMatrix matrix;
        matrix.reset(3);
        for (size_t locus = 0; locus < loci; ++locus) {
            if (locus == 70) {
                GenotypeMatrix::Row dropped = matrix.begin_locus();
                for (size_t s = 0; s < 3; ++s) dropped.set(s, 9999);
            }
            GenotypeMatrix::Row row = matrix.begin_locus();
            for (size_t s = 0; s < 3; ++s) row.set(s, expected(locus, s));
            matrix.commit_locus();
        }
        matrix.seal();
        ASSERT_EQ(matrix.loci(), loci);
        for (size_t s = 0; s < 3; ++s) {
            size_t next = 0;
            matrix.for_each_locus(s, [&](size_t locus, uint16_t code) {
                ASSERT_EQ(locus, next++);
                EXPECT_EQ(code, expected(locus, s)) << "locus " << locus << " sample " << s;
            });
            EXPECT_EQ(next, loci);
        }
    }
}

TEST(AlleleCodes, FirstTwoCodesCutAtSlashOrBar) {
    struct Case {
        const char* genotype;
        const char* first;
        const char* second;
        bool has_second;
    };
    const Case cases[] = {
        {"0/1", "0", "1", true},   {"1|0", "1", "0", true}, {".", ".", ".", true},  {"./.", ".", ".", true},
        {"10|2", "10", "2", true}, {"1", "1", "", false},   {"", "", "", false},    {"/1", "", "1", true},
        {"0/1|2", "0", "1", true}, {"1/", "1", "", true},
    };
    for (const Case& c : cases) {
        AlleleCodes codes = split_allele_codes(c.genotype);
        EXPECT_EQ(codes.first, c.first) << c.genotype;
        EXPECT_EQ(codes.second, c.second) << c.genotype;
        EXPECT_EQ(codes.has_second, c.has_second) << c.genotype;
    }
}

TEST(AlleleCodes, OnlyDigitRunsAreAlleleNumbers) {
    long number = -1;
    EXPECT_TRUE(read_allele_number("0", number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(read_allele_number("007", number));
    EXPECT_EQ(number, 7);
    EXPECT_TRUE(read_allele_number("998", number));
    EXPECT_EQ(number, 998);
    EXPECT_TRUE(read_allele_number("123456789012345678901234567890", number));
    EXPECT_GE(number, 1000000000L);
    for (const char* text : {"", ".", "-1", "+1", " 1", "1x", "x"}) EXPECT_FALSE(read_allele_number(text, number)) << text;
}

// The conversions' pieces: groups in turn, each cut into pieces of at most
// per_piece samples, the first opening and the last closing it; a group
// without samples still has its one piece, so its block is written.
TEST(SamplePieces, CutEachGroupAndMarkItsEnds) {
    const std::vector<std::vector<size_t>> groups = {{0, 1, 2, 3, 4}, {}, {5, 6}};
    struct Expected {
        size_t group, first, count;
        bool opens, closes;
    };
    const std::vector<Expected> expected = {
        {0, 0, 2, true, false}, {0, 2, 2, false, false}, {0, 4, 1, false, true},
        {1, 0, 0, true, true},  {2, 0, 2, true, true},
    };
    const std::vector<SamplePiece> pieces = sample_pieces(groups, 2);
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].group, expected[i].group);
        EXPECT_EQ(pieces[i].first, expected[i].first);
        EXPECT_EQ(pieces[i].count, expected[i].count);
        EXPECT_EQ(pieces[i].opens, expected[i].opens);
        EXPECT_EQ(pieces[i].closes, expected[i].closes);
    }
    EXPECT_TRUE(sample_pieces({}, 2).empty());
}

// Lines longer than a piece: each sample alone, its line cut at the locus
// ranges; the group's first piece opens it, its last closes it, and a group
// without samples keeps its one piece.
TEST(SamplePieces, LongLinesAreCutAtTheLocusRanges) {
    const std::vector<std::vector<size_t>> groups = {{0, 1}, {}, {2}};
    const std::vector<LocusRange> ranges = {{0, 2, 128}, {2, 3, 10}};
    struct Expected {
        size_t group, first, count;
        bool opens, closes;
        size_t chunk_begin;
        bool line_opens, line_closes;
    };
    const std::vector<Expected> expected = {
        {0, 0, 1, true, false, 0, true, false},  {0, 0, 1, false, false, 2, false, true},
        {0, 1, 1, false, false, 0, true, false}, {0, 1, 1, false, true, 2, false, true},
        {1, 0, 0, true, true, 0, true, true},    {2, 0, 1, true, false, 0, true, false},
        {2, 0, 1, false, true, 2, false, true},
    };
    const std::vector<SamplePiece> pieces = sample_pieces(groups, 5, ranges);
    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].group, expected[i].group);
        EXPECT_EQ(pieces[i].first, expected[i].first);
        EXPECT_EQ(pieces[i].count, expected[i].count);
        EXPECT_EQ(pieces[i].opens, expected[i].opens);
        EXPECT_EQ(pieces[i].closes, expected[i].closes);
        EXPECT_EQ(pieces[i].range.chunk_begin, expected[i].chunk_begin);
        EXPECT_EQ(pieces[i].line_opens, expected[i].line_opens);
        EXPECT_EQ(pieces[i].line_closes, expected[i].line_closes);
    }
}

// Ranges hold whole chunks (64 loci, the last 8 here), at most the loci
// asked for unless one chunk is more, and together every locus once.
TEST(GenotypeMatrix, LocusRangesCutAtChunkBounds) {
    GenotypeMatrix matrix;
    matrix.reset(2);
    for (size_t locus = 0; locus < 200; ++locus) {
        GenotypeMatrix::Row row = matrix.begin_locus();
        for (size_t s = 0; s < 2; ++s) row.set(s, static_cast<uint16_t>(locus % 3));
        matrix.commit_locus();
    }
    matrix.seal();
    struct Case {
        size_t loci;
        std::vector<size_t> sizes;
    };
    for (const Case& c : std::vector<Case>{{1000, {200}}, {200, {200}}, {130, {128, 72}}, {10, {64, 64, 64, 8}}}) {
        SCOPED_TRACE(c.loci);
        const std::vector<LocusRange> ranges = matrix.locus_ranges(c.loci);
        std::vector<size_t> sizes;
        size_t next_chunk = 0;
        size_t next_locus = 0;
        for (const LocusRange& range : ranges) {
            sizes.push_back(range.loci);
            EXPECT_EQ(range.chunk_begin, next_chunk);
            next_chunk = range.chunk_end;
            // The range's loci, in order, for one sample.
            const size_t sample = 0;
            int state = 0;
            matrix.for_each_locus_of(&sample, 1, &state,
                                     [&](int&, size_t locus, uint16_t code) {
                                         EXPECT_EQ(locus, next_locus++);
                                         EXPECT_EQ(code, locus % 3);
                                     },
                                     range);
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(next_locus, 200u);
    }
}

}  // namespace
