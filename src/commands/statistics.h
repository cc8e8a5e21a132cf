// The genotype counting of the statistics command, apart from the files.
#pragma once

#include <memory>
#include <string_view>

#include "commands/checking_step.h"

class OutputFile;
class ScratchFile;
namespace report {
class Cohort;
}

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

// statistics' step, also the last step of clean: it counts the lines that
// reach it and passes them on; the per-variant rows wait in `rows`. With
// `cohort` (made by the caller, living as long as the step) every
// counted variant is also added to that report, a Partial per stretch of
// lines merged in input order.
std::unique_ptr<CheckingStep> make_statistics_step(const Settings& settings, ScratchFile& rows,
                                                   report::Cohort* cohort = nullptr);
// The report of such a step, once every line has been through it.
void write_statistics_report(CheckingStep& step, const Settings& settings, OutputFile& report);
