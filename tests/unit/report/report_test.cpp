// The cohort report: the figures of a two-population fixture worked out by
// hand, how one call is read, the same bits however the sites are cut into
// blocks, and the funnel in the page's Summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/output_set.h"
#include "report/cohort.h"
#include "report/report.h"
#include "report/svg.h"
#include "run/console.h"
#include "test_support.h"
#include "text/fields.h"

namespace {

using report::Cohort;

// Feeds a VCF text to `cohort` the way a block engine does: each block of
// consecutive data lines (cut before the line numbers in `cuts`) is added
// to its own Partial, and the Partials are merged in input order.
void feed(Cohort& cohort, std::string_view vcf, const std::vector<size_t>& cuts = {}) {
    std::vector<std::string_view> lines;
    split_fields(vcf, '\n', lines);
    std::vector<std::string_view> fields;
    std::shared_ptr<const report::Layout> layout;
    std::unique_ptr<report::Partial> partial;
    report::Site site;
    size_t data_line = 0;
    for (std::string_view line : lines) {
        if (line.empty() || classify_line(line) == LineKind::Meta) continue;
        if (classify_line(line) == LineKind::ColumnHeader) {
            split_fields(line, '\t', fields);
            const std::vector<std::string> samples(fields.begin() + 9, fields.end());
            if (partial) cohort.merge(*partial);
            partial.reset();
            layout = cohort.layout(samples, 4, 7, 8);
            continue;
        }
        if (partial && std::find(cuts.begin(), cuts.end(), data_line) != cuts.end()) {
            cohort.merge(*partial);
            partial.reset();
        }
        if (!partial) partial = std::make_unique<report::Partial>(layout);
        site.read(line, *layout, fields);
        partial->add_site(site);
        ++data_line;
    }
    if (partial) cohort.merge(*partial);
}

std::string fixture(const std::string& name) {
    return test_support::read_file(std::string(ALLEQ_FIXTURES_DIR) + "/report/" + name);
}

// The fixture (tests/cli/fixtures/report/two_populations.vcf), ALT copies:
//   site  north A1 A2 A3      south B1 B2 B3
//   100   0/0 0/1 1/1  (3/6)  0/0 0/0 0/1  (1/6)   ALT 4 of 12
//   200   0/1 0/1 0/0  (2/6)  1/1 1/1 0/1  (5/6)   ALT 7 of 12
//   300   0/0 0/0 0/0  (0/6)  0/1 0/0 0/0  (1/6)   ALT 1 of 12
TEST(ReportFigures, TwoPopulationsWorkedOutByHand) {
    Cohort cohort({{"north", {"A1", "A2", "A3"}}, {"south", {"B1", "B2", "B3"}}});
    feed(cohort, fixture("two_populations.vcf"));

    // Expected homozygosity per site, 1 - 2pq N/(N-1) with N = 12:
    //   100: p = 1/3,  1 - (4/9)(12/11)   = 17/33
    //   200: p = 7/12, 1 - (35/72)(12/11) = 31/66
    //   300: p = 1/12, 1 - (11/72)(12/11) = 5/6
    // Every sample is called at the three sites: E = 17/33 + 31/66 + 5/6 =
    // 120/66 = 20/11, N = 3, F = (O - 20/11) / (3 - 20/11) = (11 O - 20) / 13.
    const double e = 20.0 / 11;
    const struct {
        const char* name;
        uint64_t observed;  // homozygous calls
        double f;
        uint64_t singletons;
    } samples[] = {
        {"A1", 2, 2.0 / 13, 0}, {"A2", 1, -9.0 / 13, 0}, {"A3", 3, 1, 0},
        {"B1", 2, 2.0 / 13, 1},  // the one ALT copy of site 300
        {"B2", 3, 1, 0},         {"B3", 1, -9.0 / 13, 0},
    };
    const std::vector<report::SampleFigures> rows = cohort.samples();
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        EXPECT_EQ(rows[i].name, samples[i].name);
        EXPECT_EQ(rows[i].observed_homozygous, samples[i].observed);
        EXPECT_EQ(rows[i].f_sites, 3u);
        EXPECT_NEAR(rows[i].expected_homozygous, e, 1e-12);
        EXPECT_NEAR(rows[i].f, samples[i].f, 1e-12);
        EXPECT_EQ(rows[i].singletons, samples[i].singletons);
    }

    // H_o: the share of heterozygous individuals, averaged over the sites.
    //   north: (1/3 + 2/3 + 0) / 3 = 1/3;  south: (1/3 + 1/3 + 1/3) / 3 = 1/3
    // H_e = 2n/(2n-1) (1 - sum p^2) with 2n = 6:
    //   north: 100: p = 1/2, (6/5)(1/2) = 3/5; 200: p = 1/3, (6/5)(4/9) = 8/15;
    //          300: 0; mean (3/5 + 8/15) / 3 = 17/45
    //   south: every site p = 1/6 or 5/6, (6/5)(10/36) = 1/3; mean 1/3
    // F_IS = 1 - H_o / H_e: north 1 - 15/17 = 2/17, south 0.
    // Private alleles: the ALT of site 300 is seen in the south only.
    const std::vector<report::PopulationFigures> populations = cohort.populations();
    ASSERT_EQ(populations.size(), 2u);
    EXPECT_NEAR(populations[0].observed, 1.0 / 3, 1e-12);
    EXPECT_NEAR(populations[0].expected, 17.0 / 45, 1e-12);
    EXPECT_NEAR(populations[0].f_is, 2.0 / 17, 1e-12);
    EXPECT_EQ(populations[0].private_alleles, 0u);
    EXPECT_NEAR(populations[1].observed, 1.0 / 3, 1e-12);
    EXPECT_NEAR(populations[1].expected, 1.0 / 3, 1e-12);
    EXPECT_NEAR(populations[1].f_is, 0, 1e-12);
    EXPECT_EQ(populations[1].private_alleles, 1u);

    // Weir and Cockerham with r = 2, n = 3 on each side: n_bar = 3, n_c = 3.
    // Per site, ALT frequencies p1, p2, heterozygous shares h1, h2:
    //   100: p = 1/2, 1/6; p_bar = 1/3; s2 = (1/36 + 1/36) = 1/18; h_bar = 1/3
    //        a = 1/18 - (1/2)(2/9 - 1/36 - 1/12) = 0
    //        b = (3/2)(2/9 - 1/36 - (5/12)(1/3)) = 1/12;  c = 1/6
    //   200: p = 1/3, 5/6; p_bar = 7/12; s2 = 1/16 + 1/16 = 1/8; h_bar = 1/2
    //        a = 1/8 - (1/2)(35/144 - 1/16 - 1/8) = 7/72
    //        b = (3/2)(35/144 - 1/16 - 5/24) = -1/24;  c = 1/4
    //   300: p = 0, 1/6; p_bar = 1/12; s2 = 1/72; h_bar = 1/6
    //        a = 1/72 - (1/2)(11/144 - 1/144 - 1/24) = 0
    //        b = (3/2)(10/144 - 5/72) = 0;  c = 1/12
    // Both alleles give the same terms, so the weighted F_ST is
    //   (0 + 7/72 + 0) / (1/4 + 11/36 + 1/12) = (7/72) / (46/72) = 7/46.
    const std::vector<report::PairFigures> pairs = cohort.pairs();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].sites, 3u);
    EXPECT_NEAR(pairs[0].fst, 7.0 / 46, 1e-12);
}

// How one call is read: the second sample's 0/1 keeps the site variable,
// the first sample's GT is the case.
TEST(ReportFigures, ReadingOfOneCall) {
    enum Class { Hom, Het, Missing };
    const struct {
        const char* alt;
        const char* gt;
        Class call;
        bool counts_for_f;  // biallelic, every call diploid
    } cases[] = {
        {"G", "0/0", Hom, true},
        {"G", "1|1", Hom, true},
        {"G", "1/0", Het, true},
        {"G", "./.", Missing, true},
        {"G", "./1", Missing, true},
        {"G", ".", Missing, true},   // read as ./., as statistics reads it
        {"G", "", Missing, true},
        {"G", "1", Hom, false},      // haploid: the site leaves F
        {"G", "0/1/1", Het, false},  // the first two alleles count; not diploid
        {"G", "0/2", Missing, true}, // 2 is not listed: a missing allele
        {"G,T", "0/2", Het, false},  // not biallelic
        {"G", "00/1", Het, true},
        {"G", "A/G", Missing, true},
        {".", "0/0", Hom, false},    // one allele listed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ALT ") + c.alt + ", GT \"" + c.gt + "\"");
        Cohort cohort;
        feed(cohort, std::string("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n") +
                         "chr1\t5\t.\tA\t" + c.alt + "\t.\t.\t.\tGT:DP\t" + c.gt + ":7\t0/1:9\n");
        const report::SampleFigures first = cohort.samples()[0];
        EXPECT_EQ(first.homozygous, c.call == Hom ? 1u : 0u);
        EXPECT_EQ(first.heterozygous, c.call == Het ? 1u : 0u);
        EXPECT_EQ(first.missing, c.call == Missing ? 1u : 0u);
        EXPECT_EQ(cohort.samples()[1].f_sites, c.counts_for_f ? 1u : 0u);
        EXPECT_EQ(first.mean_depth, 7);
    }
}

// Every figure as text, all digits.
std::string all_figures(const Cohort& cohort) {
    std::string text;
    char number[64];
    auto add = [&](double value) {
        std::snprintf(number, sizeof number, " %.17g", value);
        text += number;
    };
    for (const report::SampleFigures& s : cohort.samples()) {
        text += s.name;
        for (double v : {double(s.sites), double(s.missing), double(s.heterozygous), s.mean_depth,
                         double(s.observed_homozygous), s.expected_homozygous, double(s.f_sites), s.f,
                         double(s.singletons), double(s.outlier)})
            add(v);
        text += '\n';
    }
    for (const report::PopulationFigures& p : cohort.populations()) {
        text += p.name;
        for (double v : {double(p.samples), double(p.sites), p.observed, p.expected, p.f_is, double(p.private_alleles)})
            add(v);
        text += '\n';
    }
    for (const report::PairFigures& p : cohort.pairs()) {
        add(double(p.sites));
        add(p.fst);
        text += '\n';
    }
    for (const report::Histogram& h : {cohort.site_missing(), cohort.folded_spectrum(), cohort.info_depth()})
        for (size_t i = 0; i < h.labels.size(); ++i) text += h.labels[i] + " " + std::to_string(h.counts[i]) + "\n";
    return text;
}

// A cohort of every kind of call: 40 samples in three populations and none,
// biallelic and multi-allelic sites, missing, haploid and half calls.
std::string generated_cohort(std::vector<std::string>& names) {
    uint64_t state = 20240611;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    };
    std::string vcf = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int s = 0; s < 40; ++s) {
        names.push_back("S" + std::to_string(s));
        vcf += "\t" + names.back();
    }
    vcf += '\n';
    for (int site = 0; site < 300; ++site) {
        const bool multi = next() % 8 == 0;
        vcf += "chr1\t" + std::to_string(100 + site) + "\t.\tA\t" + (multi ? "C,G" : "C") + "\t.\t.\tDP=" +
               std::to_string(next() % 400) + "\tGT:DP";
        const unsigned frequency = next() % 100;
        for (int s = 0; s < 40; ++s) {
            const unsigned roll = next() % 100;
            std::string gt;
            if (roll < 4) gt = "./.";
            else if (roll < 6) gt = "./" + std::to_string(next() % 2);
            else if (roll < 7 && site % 5 == 0) gt = std::to_string(next() % 2);
            else {
                auto allele = [&]() { return next() % 100 < frequency ? (multi ? 1 + next() % 2 : 1) : 0; };
                gt = std::to_string(allele()) + (roll % 2 ? "|" : "/") + std::to_string(allele());
            }
            vcf += "\t" + gt + ":" + std::to_string(next() % 30);
        }
        vcf += '\n';
    }
    return vcf;
}

// Blocks may be cut anywhere and the Partials merged in input order: the
// figures keep every bit.
// A sample is an outlier beyond 3 SD of the mean, not at exactly 3 SD: a
// tenth of the samples never called lie there (rounding must not tip them
// over); one of twenty lies beyond.
TEST(ReportFigures, OutliersLieBeyondThreeStandardDeviations) {
    const struct {
        int samples;
        int uncalled;
        bool outliers;
    } cases[] = {{20, 1, true}, {20, 2, false}, {30, 3, false}, {100, 10, false}, {400, 40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.uncalled) + " of " + std::to_string(c.samples));
        std::string vcf = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
        for (int i = 0; i < c.samples; ++i) vcf += "\tS" + std::to_string(i);
        vcf += "\n";
        for (int pos = 1; pos <= 3; ++pos) {
            vcf += "1\t" + std::to_string(pos) + "\t.\tA\tC\t.\tPASS\t.\tGT";
            for (int i = 0; i < c.samples; ++i) vcf += i < c.uncalled ? "\t./." : (i == c.samples - 1 ? "\t0/1" : "\t0/0");
            vcf += "\n";
        }
        Cohort cohort;
        feed(cohort, vcf);
        const std::vector<report::SampleFigures> samples = cohort.samples();
        for (int i = 0; i < c.uncalled; ++i) EXPECT_EQ(samples[i].outlier, c.outliers) << i;
    }
}

TEST(ReportFigures, SameBitsHoweverTheSitesAreCut) {
    std::vector<std::string> names;
    const std::string vcf = generated_cohort(names);
    const std::map<std::string, std::vector<std::string>> populations = {
        {"east", {names.begin(), names.begin() + 12}},
        {"north", {names.begin() + 12, names.begin() + 25}},
        {"west", {names.begin() + 25, names.begin() + 36}},  // S36 to S39 in none
    };
    std::vector<size_t> every_site;
    for (size_t i = 1; i < 300; ++i) every_site.push_back(i);
    const std::vector<std::vector<size_t>> cuttings = {{}, every_site, {7, 8, 150, 299}, {1, 64, 128, 192, 256}};
    std::string first;
    for (const std::vector<size_t>& cuts : cuttings) {
        Cohort cohort(populations);
        feed(cohort, vcf, cuts);
        const std::string figures = all_figures(cohort);
        if (first.empty()) first = figures;
        EXPECT_EQ(figures, first) << cuts.size() << " cuts";
    }
    EXPECT_NE(first.find("east"), std::string::npos);
}

// A later column header line may list the samples in another order: each
// sample's figures follow its name.
TEST(ReportFigures, SamplesFollowTheirNamesAcrossHeaders) {
    Cohort one;
    feed(one, "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n"
              "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n"
              "chr1\t6\t.\tA\tG\t.\t.\t.\tGT\t0/0\t./.\n");
    Cohort two;
    feed(two, "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n"
              "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n"
              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS2\tS1\n"
              "chr1\t6\t.\tA\tG\t.\t.\t.\tGT\t./.\t0/0\n");
    EXPECT_EQ(all_figures(two), all_figures(one));
}

// The page's Summary with a funnel made by hand, as clean gives it.
TEST(ReportPage, SummaryShowsTheFunnel) {
    test_support::ScratchDir dir;
    Cohort cohort;
    feed(cohort, "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n"
                 "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t./.\n");
    report::Funnel funnel;
    funnel.steps = {{"hfilter", 1200, 1100}, {"filter", 1100, 1100}, {"evidence", 1100, 950}};
    funnel.checkad_ran = funnel.checkpl_ran = funnel.evidence_ran = true;
    funnel.masked_by_checkad = 3456;
    funnel.masked_by_checkpl = 78;
    funnel.evidence = {900, 40, 10, 120, 30, 211};
    report::Summary summary;
    summary.input = "calls <1>.vcf";
    summary.command_line = {"alleq", "clean", "input=calls <1>.vcf", "threads=2"};
    summary.funnel = &funnel;

    Console console;
    OutputSet outputs({dir.path("r.html")}, 1, console);
    ASSERT_TRUE(outputs.create());
    report::write_html(cohort, summary, outputs.file(0));
    ASSERT_TRUE(outputs.commit());
    const std::string page = test_support::read_file(dir.path("r.html"));
    const size_t from = page.find("<section id=\"summary\">");
    const size_t to = page.find("</section>", from);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(page.substr(from, to - from),
              "<section id=\"summary\"><h2>Summary</h2>\n"
              "<table class=\"facts\"><tbody>\n"
              "<tr><th>Input</th><td><code>calls &lt;1&gt;.vcf</code></td></tr>\n"
              "<tr><th>Command line</th><td><code>alleq clean &#39;input=calls &lt;1&gt;.vcf&#39; "
              "threads=2</code></td></tr>\n"
              "<tr><th>Written by</th><td>alleq " ALLEQ_VERSION "</td></tr>\n"
              "<tr><th>Samples</th><td>2</td></tr>\n"
              "<tr><th>Variants</th><td>1</td></tr>\n"
              "<tr><th>Populations</th><td>none given (pop=)</td></tr>\n"
              "<tr><th>Genotype call rate</th><td>50.00% <span class=\"note\">(1 of 2 genotypes have every allele "
              "called)</span></td></tr>\n"
              "</tbody></table>\n"
              "<h3>Cleaning steps</h3>\n"
              "<table><thead><tr><th>Step</th><th>Variants in</th><th>Variants out</th><th>Removed</th></tr>"
              "</thead><tbody>\n"
              "<tr><td>hfilter</td><td>1,200</td><td>1,100</td><td>100</td></tr>\n"
              "<tr><td>filter</td><td>1,100</td><td>1,100</td><td>0</td></tr>\n"
              "<tr><td>evidence</td><td>1,100</td><td>950</td><td>150</td></tr>\n"
              "</tbody></table>\n"
              "<table><thead><tr><th>Genotypes masked</th><th>Genotypes</th></tr></thead><tbody>\n"
              "<tr><td>by checkad</td><td>3,456</td></tr>\n"
              "<tr><td>by checkpl</td><td>78</td></tr>\n"
              "</tbody></table>\n"
              "<table><thead><tr><th>Evidence class</th><th>Variants</th></tr></thead><tbody>\n"
              "<tr><td>PASS</td><td>900</td></tr>\n"
              "<tr><td>WARN</td><td>40</td></tr>\n"
              "<tr><td>MISS</td><td>10</td></tr>\n"
              "<tr><td>Monomorphic (removed)</td><td>120</td></tr>\n"
              "<tr><td>Rejected (removed)</td><td>30</td></tr>\n"
              "<tr><td>Singletons</td><td>211</td></tr>\n"
              "</tbody></table>\n");
}

// Pairs grow with the square of the populations: past kMaxPairPopulations
// none is worked out, and the warning, the page and fst.tsv say so.
TEST(ReportPage, PairwiseFstLeftOutPastTheLimit) {
    for (const size_t count : {report::kMaxPairPopulations, report::kMaxPairPopulations + 1}) {
        SCOPED_TRACE(count);
        std::map<std::string, std::vector<std::string>> populations;
        std::string header = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
        std::string site = "chr1\t5\t.\tA\tG\t.\t.\t.\tGT";
        for (size_t i = 0; i < count; ++i) {
            const std::string name = "S" + std::to_string(i);
            populations["P" + std::to_string(i)] = {name, name + "b"};
            header += "\t" + name + "\t" + name + "b";
            site += i % 2 ? "\t0/1\t1/1" : "\t0/0\t0/1";
        }
        Cohort cohort(populations);
        feed(cohort, header + "\n" + site + "\n");

        test_support::ScratchDir dir;
        Console console;
        const std::vector<std::string> names = report::report_files(dir.path("r.html"), true);
        OutputSet outputs(names, 1, console);
        ASSERT_TRUE(outputs.create());
        std::vector<OutputFile*> files;
        for (size_t i = 0; i < outputs.size(); ++i) files.push_back(&outputs.file(i));
        report::write_report(cohort, report::Summary(), files);
        ASSERT_TRUE(outputs.commit());
        const std::string fst = test_support::read_file(dir.path("r.fst.tsv"));
        const std::string page = test_support::read_file(dir.path("r.html"));
        const std::string note = "<p class=\"note\">101 populations: pairwise F<sub>ST</sub> is worked out for "
                                 "at most 100.</p></section>\n";
        if (count == report::kMaxPairPopulations) {
            EXPECT_EQ(cohort.pairs().size(), count * (count - 1) / 2);
            EXPECT_EQ(report::pairs_warning(cohort), "");
            EXPECT_EQ(std::count(fst.begin(), fst.end(), '\n'), 1 + 4950);
        } else {
            EXPECT_TRUE(cohort.pairs().empty());
            EXPECT_EQ(report::pairs_warning(cohort),
                      "Pairwise F_ST left out: 101 populations, more than the 100 it is worked out for");
            EXPECT_EQ(fst, "population1\tpopulation2\tvariants\tfst\n");
            EXPECT_NE(page.find(note), std::string::npos);
        }
    }
}

// Labels stay readable: outliers at one place are labelled a line apart, a
// long name is cut at a character with an ellipsis (whole in its tooltip),
// and the heat map of 100 populations labels every few rows.
TEST(ReportFigures, LabelsStayReadable) {
    report::Scatter scatter;
    scatter.title = "t";
    for (int i = 0; i < 3; ++i)
        scatter.points.push_back({0.5, 0.5, 0, "OUTLIER_SAMPLE_0" + std::to_string(i), true});
    scatter.points.push_back({0.2, 0.8, 0, std::string(40, 'N'), true});
    std::string accents(10, 'a');
    for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";  // byte 19 is inside an "é"
    scatter.points.push_back({0.8, 0.2, 0, accents, true});
    const std::string svg = report::scatter_svg(scatter);
    std::vector<std::string> ys, texts;
    for (size_t at = svg.find("<text class=\"point\""); at != std::string::npos;
         at = svg.find("<text class=\"point\"", at + 1)) {
        const size_t y = svg.find(" y=\"", at) + 4;
        ys.push_back(svg.substr(y, svg.find('"', y) - y));
        const size_t text = svg.find('>', at) + 1;
        texts.push_back(svg.substr(text, svg.find('<', text) - text));
    }
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(std::set<std::string>(ys.begin(), ys.begin() + 3).size(), 3u) << "labels of one place overlap";
    EXPECT_EQ(texts[3], std::string(19, 'N') + "\u2026");
    EXPECT_EQ(texts[4], "aaaaaaaaaa\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\u2026");
    EXPECT_NE(svg.find("<title>" + std::string(40, 'N') + "</title>"), std::string::npos);

    report::HeatMap map;
    map.title = "m";
    for (int i = 0; i < 100; ++i) map.names.push_back("Pop" + std::to_string(i));
    map.values.assign(100, std::vector<double>(100, 0.1));
    const std::string heat = report::heat_map_svg(map);
    size_t labels = 0;  // the rows' and the columns' (the cells' tooltips name them too)
    for (size_t at = heat.find("\">Pop"); at != std::string::npos; at = heat.find("\">Pop", at + 1)) ++labels;
    EXPECT_GT(labels, 2u * 10);
    EXPECT_LT(labels, 2u * 100);
}

}  // namespace

// A count axis has whole ticks, also where a round step would be 2.5 or
// below 1; a rate axis keeps its decimals.
TEST(ReportFigures, CountAxesHaveWholeTicks) {
    const struct {
        std::vector<double> values;
        std::vector<std::string> ticks;
    } cases[] = {
        {{3, 12}, {"0", "2", "4", "6", "8", "10", "12"}},
        {{1, 2}, {"0", "1", "2"}},
        {{0, 0}, {"0", "1"}},
        {{0.25, 0.5}, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}},
    };
    for (const auto& c : cases) {
        report::BarChart chart;
        chart.title = "t";
        chart.categories = {"a", "b"};
        chart.series.push_back({"s", "#000", c.values});
        const std::string svg = report::bar_chart_svg(chart);
        std::vector<std::string> ticks;
        const std::string mark = "text-anchor=\"end\">";
        for (size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
            const size_t text = at + mark.size();
            ticks.push_back(svg.substr(text, svg.find('<', text) - text));
        }
        EXPECT_EQ(ticks, c.ticks);
    }
}

// The page is UTF-8: UTF-8 names stay as they are, a name from a Latin-1
// file shows its letters, and control bytes or broken sequences show U+FFFD.
TEST(ReportFigures, NamesAreWrittenAsUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"S\xC3\xA9" "2 <&>", "S\xC3\xA9" "2 &lt;&amp;&gt;"},
        {"S\xE9" "2", "S\xC3\xA9" "2"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x82", "\xC3\xA2\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xEF\xBF\xBD"},
        {"a\x01" "b\tc", "a\xEF\xBF\xBD" "b\tc"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(report::escape(name), shown) << name;
}
