// The checking commands as steps over one data line. A command runs its one
// step; clean runs several in chain order, each line going through them
// inside the worker that holds it. A step sees exactly what its command
// would see reading the previous command's output: the lines the steps
// before it passed on, as they passed them on, and their header lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/block_engine.h"
#include "io/vcf_header.h"

namespace engine {

// What a step made of one data line.
enum class Fate {
    Skip,  // no variant for this step (outside the window, or unusable): not passed on
    Pass,  // passed on to the next step, as read or rewritten
    Drop,  // a variant the step takes out (or sends to a file of its own)
    Stop,  // the line ends the reading: nothing after it is read
};

// What a step gathers over one stretch of lines (its side-file text, its
// tallies); one per task, reused from stretch to stretch.
class StepPart {
public:
    virtual ~StepPart() = default;
    virtual void clear() = 0;
};

// What a step keeps of the header lines read so far, for its judgements.
class StepHeader {
public:
    virtual ~StepHeader() = default;
};

// Where header lines go on: the next step, or the output.
class LineSink {
public:
    virtual void line(std::string_view text) = 0;

protected:
    ~LineSink() = default;
};

class Step {
public:
    virtual ~Step() = default;

    // The reading turn, as lines are read: a "##" or "#C" line, and what
    // judgements of the lines that follow see of them.
    virtual void read_header(std::string_view line) { (void)line; }
    virtual const StepHeader* header() const { return nullptr; }

    // Any thread: a fresh part, and one data line (never a header line;
    // possibly empty). A step that rewrites the line puts its text in its
    // part and points `line` at it.
    virtual std::unique_ptr<StepPart> make_part() const = 0;
    virtual Fate judge(std::string_view& line, const StepHeader* header, StepPart& part) const = 0;

    // The writing turn, in input order: a header line (passed on to `next` as
    // this step's output would hold it), then the parts, stretch by stretch.
    virtual void write_header(std::string_view line, LineSink& next) { next.line(line); }
    virtual void take(StepPart& part, LineSink& next) = 0;
    // After the last line.
    virtual void finish(LineSink& next) { (void)next; }
};

// A list of steps as one processor of the block engine: the lines that pass
// every step go to `output` (none: they go nowhere, as for statistics).
class StepChain {
public:
    struct Header {
        std::vector<const StepHeader*> steps;
    };
    struct Result {
        std::string output;  // the lines that passed every step, each with its "\n"
        std::vector<std::unique_ptr<StepPart>> parts;
        long long variants = 0;  // lines the first step took for variants
        std::vector<long long> taken;   // per step: the variants it judged (passed on or taken out)
        std::vector<long long> passed;  // per step: those it passed on
    };
    // A step's variants in and out over the run.
    struct Flow {
        long long in = 0;
        long long out = 0;
    };

    // `provenance`: the lines the output carries before its column header line.
    StepChain(std::vector<Step*> steps, OutputFile* output, const std::vector<std::string>& provenance);

    bool read_header(std::string_view line);
    const Header* header() const { return headers_.back().get(); }
    bool judge(Block<Header>& block, Result& result) const;
    void write_header(std::string_view line);
    long long take(Result& result);
    // After the run, whether it ended early or not.
    void finish();
    const std::vector<Flow>& flow() const { return flow_; }

private:
    // Header lines entering step `index` (the output past the last one).
    class Entry : public LineSink {
    public:
        Entry(StepChain& chain, size_t index) : chain_(chain), index_(index) {}
        void line(std::string_view text) override;

    private:
        StepChain& chain_;
        size_t index_;
    };

    std::vector<Step*> steps_;
    OutputFile* output_;
    std::unique_ptr<VcfHeaderWriter> header_;  // of the output
    std::vector<std::unique_ptr<const Header>> headers_;
    std::vector<Entry> entries_;  // entries_[i] leads into step i; the last into the output
    std::vector<Flow> flow_;
};

}  // namespace engine
