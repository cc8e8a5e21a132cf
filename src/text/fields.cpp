/*
 * Splits text at a one-byte separator into views of the text itself, and finds a column's index by
 * its name.
 */
#include "text/fields.h"

#include <cstring>

void split_fields(std::string_view text, char separator, std::vector<std::string_view>& fields) {
    split_leading_fields(text, separator, static_cast<size_t>(-1), fields);
}

// Fields are added until `limit` is reached, and any text past the last kept field is dropped, not
// joined to it: "a\tb\tc" with limit 2 gives "a" and "b". An empty text gives one empty field, a
// trailing separator gives a last empty field, and limit 0 gives none.
size_t split_leading_fields(std::string_view text, char separator, size_t limit,
                            std::vector<std::string_view>& fields) {
    fields.clear();
    const char* data = text.data();
    const size_t size = text.size();
    size_t start = 0;
    while (fields.size() < limit) {
        const void* found = size > start ? std::memchr(data + start, separator, size - start) : nullptr;
        if (!found) {
            fields.emplace_back(data + start, size - start);
            break;
        }
        const size_t position = static_cast<size_t>(static_cast<const char*>(found) - data);
        fields.emplace_back(data + start, position - start);
        start = position + 1;
    }
    return fields.size();
}

namespace {

// The last matching column wins; with no match, `current` comes back unchanged.
template <typename Column>
int last_index_of(const std::vector<Column>& columns, std::string_view name, int current) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (std::string_view(columns[i]) == name) current = static_cast<int>(i);
    return current;
}

}  // namespace

int find_column_index(const std::vector<std::string_view>& columns, std::string_view name, int current) {
    return last_index_of(columns, name, current);
}

int find_column_index(const std::vector<std::string>& columns, std::string_view name, int current) {
    return last_index_of(columns, name, current);
}
