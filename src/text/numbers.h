// Every way alleq reads a number from text, and the two ways it writes one.
// Each reading takes the longest leading part that fits it ("12abc" gives
// 12) and never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Integer leading part: optional white space and sign, then base-10 digits.
// False when no digit is found or the value does not fit 32 bits (`value`
// is then left alone). Plain digits, the usual case, take a short path.
bool read_int(std::string_view text, int& value);

// The same reading in 64 bits: VCF positions (POS, start=, end=) may pass
// 2^31 on long chromosomes.
bool read_int64(std::string_view text, int64_t& value);

// The command line's strict integer reading (buffer=, threads=, alpha=, the
// window bounds): read_int as an optional.
std::optional<int> read_strict_int(std::string_view text);

// The command line's lenient integer reading (mincov=): like read_int, but 0
// when there is no digit, and a number beyond 32 bits clamped to them.
int read_lenient_int(std::string_view text);

// The command line's lenient number reading (minprop=, maxmiss=, gl=,
// delta=): the longest leading decimal number (sign, digits, point,
// exponent) in double precision, narrowed to float; 0 when there is none.
// Only decimal notation counts: no inf, nan or hexadecimal.
float read_lenient_float(std::string_view text);

// Float leading part as strtof reads it (nan and inf included); nothing when
// there is none or it is out of float range (the hard-filter thresholds and
// the INFO values they are compared with).
std::optional<float> read_float(std::string_view text);

// Float leading part of a genotype value (AD, DP): like read_float, but an
// out-of-range value is kept as strtof gives it (inf, or 0 when too small).
// False when the text does not begin with a number.
bool read_value_float(std::string_view text, float& value);

// How much of `text` a reading above used: the command line warns when a
// number option's value is not wholly a number.
enum class NumberKind { Integer, Decimal, Float };
bool is_whole_number(std::string_view text, NumberKind kind);

// 1 to 9 plain decimal digits as a number, else -1 (the fast path of the
// readings above, for the short counts of genotype columns).
inline int plain_digits(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    int value = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - '0';
        if (digit > 9) return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// A float as "%f" prints it: six digits after the point.
std::string format_float(double value);

// Appends the float as "%f" writes it, without printf's cost for the usual
// values; appends an integer in decimal.
void append_float(std::string& out, float value);
void append_int(std::string& out, long long value);
