// The report of a cohort: one self-contained HTML page (inline SVG and CSS,
// nothing fetched, printable on A4) and TSV files with the same numbers.
// statistics writes it for report=; clean writes it with its funnel.
#pragma once

#include <string>
#include <vector>

#include "report/cohort.h"

class OutputFile;

namespace report {

// False for "" and "none": no report asked for.
bool wanted(const std::string& page);

// Every file of a report whose page is `page`, in the order write_report
// takes them: the page, <stem>.samples.tsv and, with populations,
// <stem>.populations.tsv and <stem>.fst.tsv, where <stem> is the page's name
// without ".html". A page sent to a stream (standard output, a pipe) has
// no TSV files beside it.
std::vector<std::string> report_files(const std::string& page, bool with_populations);

// What the Summary names besides the cohort's own figures.
struct Summary {
    std::string input;                      // the input as named
    std::vector<std::string> command_line;  // every word as given, the program and command first
    const Funnel* funnel = nullptr;         // clean's steps, when there are any
};

// The page and the TSV files, into `files` in the order of report_files
// (as many as it lists).
void write_report(const Cohort& cohort, const Summary& summary, const std::vector<OutputFile*>& files);

// The warning of a run whose populations are too many for pairwise F_ST
// (kMaxPairPopulations), else "".
std::string pairs_warning(const Cohort& cohort);

void write_html(const Cohort& cohort, const Summary& summary, OutputFile& out);
void write_samples_tsv(const Cohort& cohort, OutputFile& out);
void write_populations_tsv(const Cohort& cohort, OutputFile& out);
void write_fst_tsv(const Cohort& cohort, OutputFile& out);

}  // namespace report
