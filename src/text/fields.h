// Cutting VCF text: the one field splitter, line classes, named columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts `text` at every `separator`, empty fields kept: n separators give
// n + 1 fields. The views point into `text`.
void split_fields(std::string_view text, char separator, std::vector<std::string_view>& fields);

// Like split_fields, but stops after the first `limit` fields: enough for a
// command that needs only the leading columns. Returns the number of fields.
size_t split_leading_fields(std::string_view text, char separator, size_t limit,
                            std::vector<std::string_view>& fields);

enum class LineKind { Meta, ColumnHeader, Empty, Data };

// "##" meta line, "#C" column header line, the empty line, or a data line.
inline LineKind classify_line(std::string_view line) {
    if (line.empty()) return LineKind::Empty;
    if (line.size() >= 2 && line[0] == '#') {
        if (line[1] == '#') return LineKind::Meta;
        if (line[1] == 'C') return LineKind::ColumnHeader;
    }
    return LineKind::Data;
}

// The position of the last column named exactly `name`, or `current` when
// no column has that name.
int find_column_index(const std::vector<std::string_view>& columns, std::string_view name, int current);
int find_column_index(const std::vector<std::string>& columns, std::string_view name, int current);

// A missing value or allele: exactly ".".
inline bool is_dot(std::string_view text) { return text.size() == 1 && text[0] == '.'; }

// Byte-wise equality of two short texts (alleles, counts) without a library call.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Where each of `keys` stands among the ":"-separated keys of a FORMAT
// column, counted from 0 (the last occurrence counts); -1 when absent.
// Keys are a few bytes: compared in place, without library calls.
template <size_t N>
void find_format_keys(std::string_view format, const std::string_view (&keys)[N], int (&positions)[N]) {
    for (size_t k = 0; k < N; ++k) positions[k] = -1;
    int index = 0;
    size_t start = 0;
    for (size_t i = 0; i <= format.size(); ++i) {
        if (i < format.size() && format[i] != ':') continue;
        const std::string_view key = format.substr(start, i - start);
        for (size_t k = 0; k < N; ++k)
            if (same_text(key, keys[k])) positions[k] = index;
        ++index;
        start = i + 1;
    }
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

inline bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The ID a "##<kind>=<ID=...,...>" header line declares ("FILTER", "INFO"),
// or empty when the line declares none of that kind.
inline std::string_view declared_id(std::string_view line, std::string_view kind) {
    if (line.size() < kind.size() + 7 || line.compare(0, 2, "##") != 0 || line.compare(2, kind.size(), kind) != 0 ||
        line.compare(2 + kind.size(), 5, "=<ID=") != 0)
        return {};
    const std::string_view rest = line.substr(kind.size() + 7);
    return rest.substr(0, rest.find_first_of(",>"));
}
