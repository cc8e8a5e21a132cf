#include "text/numbers.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the leading white space ends.
size_t skip_space(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    return i;
}

size_t skip_digits(std::string_view text, size_t i) {
    while (i < text.size() && is_digit(text[i])) ++i;
    return i;
}

// Length of the leading decimal number (sign, digits, point, exponent);
// 0 when the text does not begin with one.
size_t decimal_length(std::string_view text) {
    size_t i = skip_space(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t integer_end = skip_digits(text, i);
    size_t digits = integer_end - i;
    i = integer_end;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction_end = skip_digits(text, i + 1);
        if (digits + (fraction_end - i - 1) > 0) {
            digits += fraction_end - i - 1;
            i = fraction_end;
        }
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exponent_end = skip_digits(text, j);
        if (exponent_end > j) i = exponent_end;
    }
    return i;
}

// The plain decimals of VCF fields ("12.34", "-0.5", "60") read without
// strtof: when every digit fits 24 bits and there are at most ten after the
// point, both the digits and the power of ten are exact floats, so one
// division rounds the quotient exactly as strtof rounds the text. Anything
// else (an exponent, hex, inf, more digits, leading space) returns false.
bool exact_float_prefix(std::string_view text, size_t& used, float& value) {
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    uint32_t digits = 0;
    size_t count = 0;     // digits read
    size_t fraction = 0;  // of them after the point
    for (; i < text.size() && is_digit(text[i]); ++i, ++count) {
        digits = digits * 10 + static_cast<uint32_t>(text[i] - '0');
        if (digits > (1u << 24)) return false;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i, ++count, ++fraction) {
            digits = digits * 10 + static_cast<uint32_t>(text[i] - '0');
            if (digits > (1u << 24) || fraction == 10) return false;
        }
    }
    // No digit at all, or a longer reading ahead (exponent, hex), or past
    // what strtof is given of a long text.
    if (count == 0 || i > 62) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'x' || text[i] == 'X')) return false;
    const float magnitude = static_cast<float>(digits) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    used = i;
    return true;
}

// strtof on a copy with a NUL after it. Numbers are short; a text longer
// than the copy is read from its first 63 bytes.
float float_prefix(std::string_view text, size_t& used, bool& out_of_range) {
    float exact = 0.0f;
    out_of_range = false;
    if (exact_float_prefix(text, used, exact)) return exact;
    char copy[64];
    const size_t size = text.size() < sizeof copy ? text.size() : sizeof copy - 1;
    std::memcpy(copy, text.data(), size);
    copy[size] = '\0';
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(copy, &end);
    used = static_cast<size_t>(end - copy);
    out_of_range = errno == ERANGE && std::isinf(value);
    return value;
}

}  // namespace

bool read_int64(std::string_view text, int64_t& value) {
    const int plain = plain_digits(text);
    if (plain >= 0) {
        value = plain;
        return true;
    }
    size_t i = skip_space(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t first_digit = i;
    // The magnitude in unsigned 64 bits: INT64_MIN's has no positive twin.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    if (i == first_digit) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool read_int(std::string_view text, int& value) {
    const int plain = plain_digits(text);
    if (plain >= 0) {
        value = plain;
        return true;
    }
    // Signs, spaces and overflow as read_int64 reads them, then the int range.
    int64_t wide = 0;
    if (!read_int64(text, wide) || wide > INT_MAX || wide < INT_MIN) return false;
    value = static_cast<int>(wide);
    return true;
}

std::optional<int> read_strict_int(std::string_view text) {
    int value = 0;
    if (!read_int(text, value)) return std::nullopt;
    return value;
}

int read_lenient_int(std::string_view text) {
    size_t i = skip_space(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t first_digit = i;
    long long magnitude = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) magnitude = magnitude * 10 + (text[i] - '0');
    if (i == first_digit) return 0;
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float read_lenient_float(std::string_view text) {
    const size_t length = decimal_length(text);
    if (length == 0) return 0.0f;
    const std::string number(text.substr(0, length));
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

std::optional<float> read_float(std::string_view text) {
    size_t used = 0;
    bool out_of_range = false;
    const float value = float_prefix(text, used, out_of_range);
    if (used == 0 || out_of_range) return std::nullopt;
    return value;
}

bool read_value_float(std::string_view text, float& value) {
    const int plain = plain_digits(text);
    if (plain >= 0) {
        value = static_cast<float>(plain);  // the same rounding as reading the text
        return true;
    }
    size_t used = 0;
    bool out_of_range = false;
    const float read = float_prefix(text, used, out_of_range);
    if (used == 0) return false;
    value = read;
    return true;
}

bool is_whole_number(std::string_view text, NumberKind kind) {
    if (text.empty()) return false;
    switch (kind) {
        case NumberKind::Integer: {
            size_t i = skip_space(text);
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
            const size_t end = skip_digits(text, i);
            return end > i && end == text.size();
        }
        case NumberKind::Decimal:
            return decimal_length(text) == text.size();
        case NumberKind::Float: {
            if (text.size() >= 64) return false;
            size_t used = 0;
            bool out_of_range = false;
            float_prefix(text, used, out_of_range);
            return used == text.size() && !out_of_range;
        }
    }
    return false;
}

std::string format_float(double value) {
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// "%f" of a float: its exact value times 10^6 fits a double (24 + 20
// significant bits), so rounding that product to an integer, ties to even,
// gives the digits printf gives.
void append_float(std::string& out, float value) {
    const double scaled = std::fabs(static_cast<double>(value)) * 1e6;
    if (scaled < 1e15) {
        const long long units = std::llrint(scaled);
        if (std::signbit(value)) out += '-';
        char text[32];
        char* end = std::to_chars(text, text + sizeof text, units / 1000000).ptr;
        *end++ = '.';
        long long fraction = units % 1000000;
        for (int i = 5; i >= 0; --i) {
            end[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out.append(text, end + 6);
        return;
    }
    out += format_float(static_cast<double>(value));
}

void append_int(std::string& out, long long value) {
    char text[24];
    const auto converted = std::to_chars(text, text + sizeof text, value);
    out.append(text, converted.ptr);
}
