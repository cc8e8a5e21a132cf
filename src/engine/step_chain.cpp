/*
 * Runs each data line through the steps in turn inside a worker (judge), then on the main thread
 * hands each step its part and passes header lines from step to step into the output (take,
 * write_header, finish). Header snapshots are kept as a list, so stretches judged later still see
 * the header in force when they were read. Each step's in and out counts are summed into flow_.
 */
#include "engine/step_chain.h"

#include "io/output_file.h"

namespace engine {

StepChain::StepChain(std::vector<Step*> steps, OutputFile* output, const std::vector<std::string>& provenance)
    : steps_(std::move(steps)), output_(output) {
    // Without an output there is no header writer, so header lines leaving the last step go
    // nowhere.
    if (output_) header_ = std::make_unique<VcfHeaderWriter>(*output_, provenance);
    auto first = std::make_unique<Header>();
    for (Step* step : steps_) first->steps.push_back(step->header());
    headers_.push_back(std::move(first));
    // There is one entry more than there are steps: entry i feeds step i, and the last feeds the
    // output's header writer.
    for (size_t i = 0; i <= steps_.size(); ++i) entries_.emplace_back(*this, i);
    flow_.resize(steps_.size());
}

bool StepChain::read_header(std::string_view line) {
    // The steps read names and column places from it: a Windows line end is
    // no part of the last column's name (the line is written as read).
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto next = std::make_unique<Header>();
    bool changed = false;
    for (size_t i = 0; i < steps_.size(); ++i) {
        steps_[i]->read_header(line);
        next->steps.push_back(steps_[i]->header());
        // A new snapshot is kept only when some step's header pointer differs from the newest one.
        changed = changed || next->steps[i] != headers_.back()->steps[i];
    }
    // Stretches already handed out keep the header they were read under.
    if (changed) headers_.push_back(std::move(next));
    return true;
}

bool StepChain::judge(Block<Header>& block, Result& result) const {
    // Parts are made once per Result and cleared when it is reused.
    if (result.parts.empty()) {
        for (const Step* step : steps_) result.parts.push_back(step->make_part());
    } else {
        for (const std::unique_ptr<StepPart>& part : result.parts) part->clear();
    }
    result.output.clear();
    result.variants = 0;
    result.taken.assign(steps_.size(), 0);
    result.passed.assign(steps_.size(), 0);
    const std::vector<const StepHeader*>& headers = block.header()->steps;
    std::string_view line;
    bool stopped = false;
    while (block.next(line)) {
        Fate fate = Fate::Pass;
        // A line stops at the first step that does not pass it. For example, a line passed by step
        // 0 and dropped by step 1 adds one to taken[0], passed[0] and taken[1].
        for (size_t i = 0; i < steps_.size() && fate == Fate::Pass; ++i) {
            fate = steps_[i]->judge(line, headers[i], *result.parts[i]);
            result.taken[i] += fate == Fate::Pass || fate == Fate::Drop;
            result.passed[i] += fate == Fate::Pass;
        }
        if (fate == Fate::Stop) {
            stopped = true;
            break;
        }
        if (fate == Fate::Pass && output_) {
            result.output.append(line.data(), line.size());
            result.output += '\n';
        }
    }
    result.variants = steps_.empty() ? 0 : result.taken[0];
    return stopped || block.stopped();
}

void StepChain::Entry::line(std::string_view text) {
    if (index_ < chain_.steps_.size()) {
        // Step index_ writes its header line into the entry of the step after it.
        chain_.steps_[index_]->write_header(text, chain_.entries_[index_ + 1]);
    } else if (chain_.header_) {
        chain_.header_->line(text);
    }
}

void StepChain::write_header(std::string_view line) { entries_[0].line(line); }

long long StepChain::take(Result& result) {
    for (size_t i = 0; i < steps_.size(); ++i) {
        steps_[i]->take(*result.parts[i], entries_[i + 1]);
        flow_[i].in += result.taken[i];
        flow_[i].out += result.passed[i];
    }
    if (output_) output_->write(result.output);
    return result.variants;
}

void StepChain::finish() {
    for (size_t i = 0; i < steps_.size(); ++i) steps_[i]->finish(entries_[i + 1]);
}

}  // namespace engine
