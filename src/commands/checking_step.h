// A checking command's step on the engine, and what its command shows about
// it. A command runs its step alone; clean runs the steps of the chain in a
// list and shows each one's summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/block_engine.h"
#include "engine/step_chain.h"
#include "io/line_reader.h"
#include "io/region_window.h"
#include "run/command.h"
#include "run/settings.h"
#include "text/fields.h"
#include "text/numbers.h"

class Console;
class OutputFile;

// What a step did, as clean's report shows it.
struct StepFigures {
    long long masked_genotypes = 0;  // calls that lost an allele (checkad, checkpl)
    // evidence's classes
    long long pass = 0, warn = 0, miss = 0, monomorphic = 0, rejected = 0, singletons = 0;
};

class CheckingStep : public engine::Step {
public:
    // The summary lines its command shows after "done", but its output
    // file, at `indent`.
    virtual void print_summary(Console& console, int indent) const = 0;
    // The data lines it could not use.
    virtual const MalformedLines& malformed() const = 0;
    // Its other warnings: what it left as it was.
    virtual std::vector<std::string> notes() const { return {}; }
    virtual StepFigures figures() const { return {}; }
};

// Where a step over variants starts with a line: cuts CHROM and POS into
// `columns`; a line outside the window is skipped (Skip) or ends the reading
// (Stop), and one without a readable POS, which places the variant, is
// counted and skipped. Pass: the line is a variant at `pos`, to be judged.
inline engine::Fate place_in_window(std::string_view line, const RegionWindow& window,
                                    std::vector<std::string_view>& columns, MalformedLines& malformed,
                                    int64_t& pos) {
    split_leading_fields(line, '\t', 2, columns);
    const WindowVerdict verdict = window.judge(columns, malformed);
    if (verdict == WindowVerdict::Stop) return engine::Fate::Stop;
    if (verdict != WindowVerdict::Use) return engine::Fate::Skip;
    if (columns.size() < 2 || !read_int64(columns[1], pos)) {
        malformed.bad_position();
        return engine::Fate::Skip;
    }
    return engine::Fate::Pass;
}

// The warnings a command gives for its step: the lines it could not use,
// then its notes.
void report_step(const CheckingStep& step, Console& console);

// The engine's options from the settings, with the command's progress lines.
engine::Options engine_options(const Settings& settings, engine::Progress progress);

// Runs the steps, in this order, over the lines of `reader`; the lines that
// pass them all go to `output` (none: nowhere), whose header carries the
// `provenance` lines.
// `flow`, when given, receives each step's variants in and out.
engine::Outcome run_steps(const std::vector<CheckingStep*>& steps, OutputFile* output,
                          const std::vector<std::string>& provenance, LineReader& reader,
                          const engine::Options& options, Console& console,
                          std::vector<engine::StepChain::Flow>* flow = nullptr);
