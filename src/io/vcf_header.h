// The header lines of an output VCF as they are written: the lines that say
// what wrote the file go just before its first column header line, as the
// field's tools put theirs, so that a chain of commands leaves one pair per
// step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"

class VcfHeaderWriter {
public:
    VcfHeaderWriter(OutputFile& file, const std::vector<std::string>& provenance)
        : file_(file), provenance_(provenance) {}

    void line(std::string_view text) {
        if (!stamped_ && text.size() >= 2 && text[0] == '#' && text[1] == 'C') {
            for (const std::string& line : provenance_) file_.write_line(line);
            stamped_ = true;
        }
        file_.write_line(text);
    }
    OutputFile& file() { return file_; }

private:
    OutputFile& file_;
    const std::vector<std::string>& provenance_;
    bool stamped_ = false;
};
