// The walks over the sample columns of a data line that take some of their
// subfields: GT alone (the conversions, statistics), two of them
// (statistics' GT and, for its report, DP), any number (evidence's GT, AD
// and DP). A sample column
// is a few dozen bytes: where 32 bytes remain, one pass of vector compares
// finds every ':' and tab among them, so the subfields and the column's end
// come from a bit mask; otherwise (or past those 32 bytes) bytes are tested
// one at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A FORMAT position that is never looked for.
inline constexpr size_t kNoSubfield = static_cast<size_t>(-1);

namespace sample_columns_detail {

#if defined(__SSE2__)
// Bit i is set when p[i] is `c`, for the 32 bytes from p.
inline uint32_t byte_mask(const char* p, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted))) |
           static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted))) << 16;
}
#endif

}  // namespace sample_columns_detail

// The walk below when only the first subfield (GT) is wanted, which is what
// the conversions and statistics without a report read. The tabs and ':'
// of 64 bytes at a time give the GT and the end of every column that lies
// whole in them; a column longer than that, and the last bytes of the
// line, are read one column at a time.
template <class Visit>
size_t walk_first_subfields(const char* cursor, const char* end, size_t limit, Visit&& visit) {
    size_t column = 0;
    // `cursor` is at the tab before the next column.
    while (cursor < end && column < limit) {
#if defined(__SSE2__)
        if (end - cursor > 64) {
            // Bit i of each mask: cursor[i] is a tab, a tab or ':'.
            uint64_t tabs = 0;
            uint64_t ends = 0;
            for (int part = 0; part < 4; ++part) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor + 16 * part));
                const __m128i tab = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
                const __m128i colon = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':'));
                tabs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(tab))) << (16 * part);
                ends |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(tab, colon))))
                        << (16 * part);
            }
            unsigned at = 0;  // the tab before the column
            for (;;) {
                const uint64_t after = (~uint64_t{0} << at) << 1;
                const uint64_t next = tabs & after;
                if (next == 0) break;  // the column's end lies past these bytes
                const unsigned stop = static_cast<unsigned>(__builtin_ctzll(ends & after));
                visit(column++, std::string_view(cursor + at + 1, stop - at - 1), std::string_view());
                at = static_cast<unsigned>(__builtin_ctzll(next));
                if (column == limit) return column;
            }
            if (at > 0) {
                cursor += at;
                continue;
            }
            // A column of more than 64 bytes: read below.
        }
#endif
        ++cursor;
        const char* stop = cursor;
        while (stop < end && *stop != ':' && *stop != '\t') ++stop;
        visit(column++, std::string_view(cursor, static_cast<size_t>(stop - cursor)), std::string_view());
        const void* tab = stop < end && *stop == '\t' ? stop : std::memchr(stop, '\t', static_cast<size_t>(end - stop));
        cursor = tab ? static_cast<const char*>(tab) : end;
    }
    return column;
}

// Visits the sample columns that follow the FORMAT column of a line:
// `cursor` is the end of the FORMAT column, `end` the end of the line, and
// at most `limit` columns are visited, in order. For each, visit(column,
// first, second) gets the subfields at FORMAT positions `first_at` and
// `second_at` (kNoSubfield: not looked for); a subfield the column lacks is
// empty. Returns the number of columns visited.
template <class Visit>
size_t walk_sample_columns(const char* cursor, const char* end, size_t limit, size_t first_at, size_t second_at,
                           Visit&& visit) {
    if (first_at == 0 && second_at == kNoSubfield) return walk_first_subfields(cursor, end, limit, visit);
    size_t last_needed = first_at;
    if (second_at != kNoSubfield && (last_needed == kNoSubfield || second_at > last_needed)) last_needed = second_at;
    size_t column = 0;
    while (cursor < end && column < limit) {
        ++cursor;  // the tab before this sample column
        std::string_view first;
        std::string_view second;
        size_t subfield = 0;        // the subfield that starts at `begin`
        const char* begin = cursor;
        bool done = last_needed == kNoSubfield;  // every subfield wanted is read
        bool column_end = false;                 // `cursor` is at the column's end
#if defined(__SSE2__)
        if (!done && end - cursor >= 32) {
            const uint32_t tabs = sample_columns_detail::byte_mask(cursor, '\t');
            uint32_t ends = sample_columns_detail::byte_mask(cursor, ':') | tabs;
            // Only the ends up to the column's own tab count: the k-th set
            // bit ends subfield k.
            if (tabs != 0) ends &= static_cast<uint32_t>((uint64_t{tabs & (0u - tabs)} << 1) - 1);
            const char* stop = cursor;
            bool reached = false;
            if (first_at == 0 && ends != 0) {
                // GT comes first, as VCF wants it: it ends at the lowest bit;
                // the second subfield ends one bit after the end of the one
                // before it.
                uint32_t rest = ends;
                stop = cursor + __builtin_ctz(rest);
                first = std::string_view(cursor, static_cast<size_t>(stop - cursor));
                reached = second_at == kNoSubfield;
                if (!reached) {
                    for (size_t k = 1; k < second_at && rest != 0; ++k) rest &= rest - 1;
                    if (rest != 0) {
                        const char* const before = cursor + __builtin_ctz(rest);
                        rest &= rest - 1;
                        if (rest != 0) {
                            stop = cursor + __builtin_ctz(rest);
                            second = std::string_view(before + 1, static_cast<size_t>(stop - before - 1));
                            reached = true;
                        }
                    }
                }
            } else {
                size_t index = 0;
                const char* start = cursor;
                for (uint32_t rest = ends; rest != 0; rest &= rest - 1, ++index) {
                    stop = cursor + __builtin_ctz(rest);
                    if (index == first_at) first = std::string_view(start, static_cast<size_t>(stop - start));
                    if (index == second_at) second = std::string_view(start, static_cast<size_t>(stop - start));
                    if (index == last_needed) {
                        reached = true;
                        break;
                    }
                    start = stop + 1;
                }
            }
            // Every subfield wanted, or the whole column, lies in the 32
            // bytes; else the bytes are read one at a time from the start.
            if (reached || tabs != 0) {
                done = true;
                column_end = tabs != 0;
                cursor = column_end ? cursor + __builtin_ctz(tabs) : stop;
            }
        }
#endif
        while (!done) {
            while (cursor < end && *cursor != ':' && *cursor != '\t') ++cursor;
            const std::string_view value(begin, static_cast<size_t>(cursor - begin));
            if (subfield == first_at) first = value;
            if (subfield == second_at) second = value;
            if (subfield == last_needed || cursor == end || *cursor == '\t') break;
            ++cursor;
            ++subfield;
            begin = cursor;
        }
        visit(column++, first, second);
        if (!column_end && cursor < end && *cursor != '\t') {
            const void* tab = std::memchr(cursor, '\t', static_cast<size_t>(end - cursor));
            cursor = tab ? static_cast<const char*>(tab) : end;
        }
    }
    return column;
}

// Visits the sample columns as walk_sample_columns does, for any number of
// subfields: visit(column, values) gets in values[k] the subfield at FORMAT
// position wanted[k] (kNoSubfield: not looked for), empty when the column
// lacks it. Where 32 bytes remain, one pass of vector compares finds the
// subfields that end among them.
template <size_t N, class Visit>
size_t walk_sample_subfields(const char* cursor, const char* end, size_t limit, const std::array<size_t, N>& wanted,
                             Visit&& visit) {
    size_t last_needed = 0;
    bool any = false;
    for (const size_t at : wanted)
        if (at != kNoSubfield) {
            any = true;
            if (at > last_needed) last_needed = at;
        }
    // Per FORMAT position up to the last one wanted: which value it fills
    // (N: none). A position wanted twice fills only its first value.
    constexpr size_t kSlots = 16;
    uint8_t value_of[kSlots];
    const bool mapped = last_needed < kSlots;
    if (mapped) {
        std::fill(value_of, value_of + kSlots, static_cast<uint8_t>(N));
        for (size_t k = N; k-- > 0;)
            if (wanted[k] != kNoSubfield) value_of[wanted[k]] = static_cast<uint8_t>(k);
    }
    std::array<std::string_view, N> values;
    std::array<std::string_view, N + 1> slots;  // values, then one that takes what is not wanted
    auto take = [&](size_t subfield, const char* begin, const char* stop) {
        const std::string_view value(begin, static_cast<size_t>(stop - begin));
        if (mapped) {
            slots[value_of[subfield]] = value;
            return;
        }
        for (size_t k = 0; k < N; ++k)
            if (wanted[k] == subfield) slots[k] = value;
    };
    size_t column = 0;
    while (cursor < end && column < limit) {
        ++cursor;  // the tab before this sample column
        slots.fill(std::string_view());
        size_t subfield = 0;  // the subfield that starts at `begin`
        const char* begin = cursor;
        bool done = !any;          // every subfield wanted is read
        bool column_end = false;   // `cursor` is at the column's end
#if defined(__SSE2__)
        if (!done && end - cursor >= 32) {
            const uint32_t tabs = sample_columns_detail::byte_mask(cursor, '\t');
            uint32_t ends = sample_columns_detail::byte_mask(cursor, ':') | tabs;
            // Only the ends up to the column's own tab count.
            if (tabs != 0) ends &= static_cast<uint32_t>((uint64_t{tabs & (0u - tabs)} << 1) - 1);
            const char* const base = cursor;
            for (uint32_t rest = ends; rest != 0; rest &= rest - 1) {
                const char* const stop = base + __builtin_ctz(rest);
                take(subfield, begin, stop);
                if (subfield == last_needed || *stop == '\t') {
                    done = true;
                    // The column's tab, when it lies among these bytes.
                    column_end = tabs != 0;
                    cursor = column_end ? base + __builtin_ctz(tabs) : stop;
                    break;
                }
                ++subfield;
                begin = stop + 1;
            }
            // Otherwise the column goes on past these bytes: read on from `begin`.
            if (!done) cursor = begin;
        }
#endif
        while (!done) {
            while (cursor < end && *cursor != ':' && *cursor != '\t') ++cursor;
            take(subfield, begin, cursor);
            if (subfield == last_needed || cursor == end || *cursor == '\t') break;
            ++cursor;
            ++subfield;
            begin = cursor;
        }
        std::copy(slots.begin(), slots.begin() + N, values.begin());
        visit(column++, values);
        if (!column_end && cursor < end && *cursor != '\t') {
            const void* tab = std::memchr(cursor, '\t', static_cast<size_t>(end - cursor));
            cursor = tab ? static_cast<const char*>(tab) : end;
        }
    }
    return column;
}
