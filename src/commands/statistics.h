// The genotype counting of the statistics command, apart from the files.
#pragma once

#include <string_view>

// The counts of one genotype, one variant or one sample.
struct GenotypeTally {
    int homozygous = 0;
    int heterozygous = 0;
    int missing = 0;         // missing alleles
    int double_missing = 0;  // genotypes with both alleles missing

    void add(const GenotypeTally& other) {
        homozygous += other.homozygous;
        heterozygous += other.heterozygous;
        missing += other.missing;
        double_missing += other.double_missing;
    }
    bool operator==(const GenotypeTally& other) const {
        return homozygous == other.homozygous && heterozygous == other.heterozygous && missing == other.missing &&
               double_missing == other.double_missing;
    }
};

// The tallies of one GT value. Alleles are cut at "/", or at "|" when there
// is no "/"; an empty GT or "." counts as "./."; a single allele (haploid
// call) counts as homozygous for that allele.
GenotypeTally classify_genotype(std::string_view gt);
