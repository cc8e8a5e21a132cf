/*
 * Helpers shared by the checking commands: one reports a step's unusable lines and notes, one
 * builds engine options from settings, and one runs a list of steps as a single chain over the
 * reader.
 */
#include "commands/checking_step.h"

#include "run/console.h"

void report_step(const CheckingStep& step, Console& console) {
    // The malformed-line report comes before the step's own notes.
    step.malformed().report(console);
    for (const std::string& note : step.notes()) console.warn(note);
}

engine::Options engine_options(const Settings& settings, engine::Progress progress) {
    engine::Options options;
    options.threads = settings.v_threads;
    options.buffer = settings.buffer;
    options.progress = progress;
    options.chromosome = settings.v_chr;
    return options;
}

engine::Outcome run_steps(const std::vector<CheckingStep*>& steps, OutputFile* output,
                          const std::vector<std::string>& provenance, LineReader& reader,
                          const engine::Options& options, Console& console,
                          std::vector<engine::StepChain::Flow>* flow) {
    // The chain holds the steps as engine steps, in list order.
    engine::StepChain chain(std::vector<engine::Step*>(steps.begin(), steps.end()), output, provenance);
    const engine::Outcome outcome = engine::run_blocks(chain, reader, options, console);
    // The chain is finished before its flow is copied out, so the copy is taken after the run
    // ends.
    chain.finish();
    if (flow) *flow = chain.flow();
    return outcome;
}
