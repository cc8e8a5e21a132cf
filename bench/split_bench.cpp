// Field splitting on realistic VCF text: the project's split_fields against
// boost::split with is_any_of (token compression off, empty fields kept).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "text/fields.h"

namespace {

// A data line of `samples` genotype columns, GT:AD:DP:GQ:PL, as the bench
// generator writes them.
std::string data_line(int samples) {
    std::string line =
        "chr1\t1234567\trs4477212\tA\tG\t2154.37\tPASS\tAC=41;AF=0.216;AN=190;BaseQRankSum=0.412;DP=2087;"
        "ExcessHet=1.2041;FS=2.871;MQ=59.43;MQRankSum=-0.118;QD=12.73;ReadPosRankSum=0.655;SOR=0.841\tGT:AD:DP:GQ:PL";
    const char* columns[] = {"0/0:23,0:23:69:0,69,568", "0/1:11,9:20:99:212,0,268", "1/1:0,17:17:51:419,51,0",
                             "./.:0,0:0:.:0,0,0", "0/0:19,1:20:41:0,41,502", "0/1:4,18:22:71:410,0,71"};
    for (int s = 0; s < samples; ++s) {
        line += '\t';
        line += columns[(s * 7 + s / 3) % 6];
    }
    return line;
}

const std::string& line100() {
    static const std::string line = data_line(100);
    return line;
}

void BM_tabs_split_fields(benchmark::State& state) {
    std::vector<std::string_view> fields;
    for (auto _ : state) {
        split_fields(line100(), '\t', fields);
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line100().size());
}

void BM_tabs_boost_split_string(benchmark::State& state) {
    std::vector<std::string> fields;
    for (auto _ : state) {
        boost::split(fields, line100(), boost::is_any_of("\t"));
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line100().size());
}

// boost::split into string views avoids the copies; it still walks each byte
// through the is_any_of predicate.
void BM_tabs_boost_split_view(benchmark::State& state) {
    std::vector<boost::iterator_range<std::string::const_iterator>> fields;
    for (auto _ : state) {
        boost::split(fields, line100(), boost::is_any_of("\t"));
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * line100().size());
}

// The leading columns only (CHROM .. FILTER), as filter cuts a line.
void BM_leading7_split_leading_fields(benchmark::State& state) {
    std::vector<std::string_view> fields;
    for (auto _ : state) {
        split_leading_fields(line100(), '\t', 7, fields);
        benchmark::DoNotOptimize(fields.data());
    }
}

// Every sample column cut at ':' and its AD and PL cut at ',', as the
// genotype checks do.
void BM_samples_split_fields(benchmark::State& state) {
    std::vector<std::string_view> columns, sub, values;
    split_fields(line100(), '\t', columns);
    for (auto _ : state) {
        size_t total = 0;
        for (size_t c = 9; c < columns.size(); ++c) {
            split_fields(columns[c], ':', sub);
            if (sub.size() > 4) {
                split_fields(sub[1], ',', values);
                total += values.size();
                split_fields(sub[4], ',', values);
                total += values.size();
            }
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_samples_boost_split_string(benchmark::State& state) {
    std::vector<std::string> columns, sub, values;
    boost::split(columns, line100(), boost::is_any_of("\t"));
    for (auto _ : state) {
        size_t total = 0;
        for (size_t c = 9; c < columns.size(); ++c) {
            boost::split(sub, columns[c], boost::is_any_of(":"));
            if (sub.size() > 4) {
                boost::split(values, sub[1], boost::is_any_of(","));
                total += values.size();
                boost::split(values, sub[4], boost::is_any_of(","));
                total += values.size();
            }
        }
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

BENCHMARK(BM_tabs_split_fields);
BENCHMARK(BM_tabs_boost_split_string);
BENCHMARK(BM_tabs_boost_split_view);
BENCHMARK(BM_leading7_split_leading_fields);
BENCHMARK(BM_samples_split_fields);
BENCHMARK(BM_samples_boost_split_string);

BENCHMARK_MAIN();
