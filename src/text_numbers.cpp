/*
 * Reads an integer prefix of a text (optional white space and sign, then decimal digits) into an
 * int; false when there is no digit or it leaves int range, with `value` untouched.
 */
#include "text_numbers.h"

#include <climits>

bool parse_int_prefix(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t first_digit = i;
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // INT_MAX + 1 still passes so "-2147483648" reads as INT_MIN, while "2147483648" fails at
        // the range check; stopping here keeps long digit runs from overflowing.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (i == first_digit) return false;
    long long signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT_MAX || signed_value < INT_MIN) return false;
    value = static_cast<int>(signed_value);
    return true;
}
