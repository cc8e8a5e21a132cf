// Shared handling of an input that exists but cannot be read.
#pragma once

#include <string>

class LineReader;

// After a pass over `path`: when the reader failed, warn and fail the run.
// The command has by then behaved as for a file that ended there.
void report_unreadable_input(const LineReader& reader, const std::string& path);
