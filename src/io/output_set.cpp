#include "io/output_set.h"

OutputSet::OutputSet(std::vector<std::string> paths, int threads, Console& console)
    : paths_(std::move(paths)), threads_(threads), console_(console), files_(paths_.size()) {}

OutputFile& OutputSet::open(size_t i) {
    files_[i] = std::make_unique<OutputFile>(console_, threads_, paths_[i]);
    return *files_[i];
}
