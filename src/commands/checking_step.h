// A checking command's step on the engine, and what its command shows about
// it. A command runs its step alone; clean runs the steps of the chain in a
// list and shows each one's summary.
#pragma once

#include <string>
#include <vector>

#include "engine/block_engine.h"
#include "engine/step_chain.h"
#include "io/line_reader.h"
#include "io/region_window.h"
#include "run/command.h"
#include "run/settings.h"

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
