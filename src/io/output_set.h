// Every file one run writes, known before the run starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "io/output_file.h"

class Console;

class OutputSet {
public:
    OutputSet(std::vector<std::string> paths, int threads, Console& console);

    size_t size() const { return paths_.size(); }
    const std::string& path(size_t i) const { return paths_[i]; }

    // The file of output `i`, created (or emptied) now.
    OutputFile& open(size_t i);

private:
    std::vector<std::string> paths_;
    int threads_;
    Console& console_;
    std::vector<std::unique_ptr<OutputFile>> files_;
};
