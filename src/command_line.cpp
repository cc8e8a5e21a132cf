/*
 * Turns the words after the command word into the global run settings. read_command_line walks a
 * fixed table of option words and matches each word to the first entry it contains. The value is
 * then read by one of four number readers or kept as text. The lenient readers never fail and give
 * 0, the strict integer reader gives a per-option fallback, and the float reader keeps the old
 * value and adds a warning. A word that matches no entry changes nothing.
 */
#include "command_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "functions.h"
#include "settings.h"
#include "text_numbers.h"

namespace {

// Length of the leading white space, sign and digits; digits_found tells
// whether the run held at least one digit.
size_t scan_integer(const std::string& text, bool& digits_found) {
    // Example: for "  -7x" the two spaces and the sign are skipped and one digit is taken, so it
    // returns 4 with digits_found true; for "-" it returns 1 with digits_found false.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t first_digit = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    digits_found = i > first_digit;
    return i;
}

// The integer run as a wide value; errno tells when even that overflowed.
long long integer_value(const std::string& text, size_t length) {
    errno = 0;
    return std::strtoll(text.substr(0, length).c_str(), nullptr, 10);
}

}  // namespace

int read_lenient_int(const std::string& text) {
    bool digits = false;
    size_t length = scan_integer(text, digits);
    // No digit means 0, as for "abc" or "+".
    if (!digits) return 0;
    long long value = integer_value(text, length);
    // A run too large for int is clamped: "99999999999" gives INT_MAX. When long long itself
    // overflows, strtoll returns LLONG_MAX or LLONG_MIN, which clamp the same way.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::optional<int> read_strict_int(const std::string& text) {
    int value = 0;
    if (!parse_int_prefix(text, value)) return std::nullopt;
    return value;
}

float read_lenient_float(const std::string& text) {
    // Only decimal notation counts: no hexadecimal, no inf, no nan.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa_digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantissa_digits;
    // A point counts only when a digit stands on at least one side of it: "5." and ".5" take it,
    // while a lone "." gives 0.
    if (i < text.size() && text[i] == '.') {
        size_t after_point = i + 1;
        size_t fraction = 0;
        while (after_point < text.size() && std::isdigit(static_cast<unsigned char>(text[after_point])))
            ++after_point, ++fraction;
        if (mantissa_digits + fraction > 0) {
            i = after_point;
            mantissa_digits += fraction;
        }
    }
    // "inf" and "nan" have no mantissa digit and give 0 here; "0x10" stops at the x, so strtod
    // sees only "0".
    if (mantissa_digits == 0) return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t exponent_start = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        // An exponent mark is kept only when digits follow it: "1e" and "1e+" read as 1, and
        // "2.5e-3x" reads as 0.0025.
        if (j > exponent_start) i = j;
    }
    // strtod gets only the scanned span, which starts at the sign, and reads it in double before
    // it is narrowed to float.
    double value = std::strtod(text.substr(begin, i - begin).c_str(), nullptr);
    return static_cast<float>(value);
}

std::optional<float> read_float(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(start, &end);
    // Text with no readable prefix, such as "abc" or "", gives no value.
    if (end == start) return std::nullopt;
    // An overflow such as "1e40" gives inf with ERANGE and is refused. An underflow gives a finite
    // value and is accepted.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

namespace {

// Text and TagText settings are std::string, the integer readings and Flag are int, and the float
// readings are float.
enum class Reading { Text, TagText, LenientInt, LenientFloat, StrictInt, Float, Flag };

struct OptionWord {
    const char* word;
    Reading reading;
    void* setting;
    int fallback;  // strict integer readings only
};

// Thresholds that the float reading rejects keep their value, with a warning.
void set_float_setting(const char* word, float* setting, const std::string& value) {
    // On failure the setting keeps what it held: its default or the value of an earlier word.
    if (std::optional<float> read = read_float(value)) {
        *setting = *read;
        return;
    }
    std::string name(word);
    // For "QD=" the warning names "QD".
    name.pop_back();  // the "="
    warnings.push_back("The value of " + name + " could not be read (" + value + "); " + name + " stays " +
                       format_float(*setting));
}

}  // namespace

void read_command_line(const std::vector<std::string>& words) {
    // The order decides: the first option word that a word contains wins.
    const OptionWord options[] = {
        {"input=", Reading::Text, &v_input, 0},
        {"output=", Reading::Text, &v_output, 0},
        {"start=", Reading::Text, &vstart, 0},
        {"end=", Reading::Text, &vend, 0},
        {"tag=", Reading::TagText, &tag, 0},
        {"mincov=", Reading::LenientInt, &min_cov, 0},
        {"minprop=", Reading::LenientFloat, &min_proportion, 0},
        {"maxmiss=", Reading::LenientFloat, &max_missing_per_variant, 0},
        {"buffer=", Reading::StrictInt, &buffer, 500},
        {"threads=", Reading::StrictInt, &v_threads, -1},
        {"gl=", Reading::LenientFloat, &v_gl, 0},
        {"chr=", Reading::Text, &v_chr, 0},
        {"delta=", Reading::LenientFloat, &delta, 0},
        {"alpha=", Reading::StrictInt, &alpha, 8},
        {"reference=", Reading::Text, &v_reference, 0},
        {"bed=", Reading::Text, &v_bed, 0},
        {"pop=", Reading::Text, &v_pop, 0},
        {"QD=", Reading::Float, &v_qd, 0},
        {"FS=", Reading::Float, &v_fs, 0},
        {"SOR=", Reading::Float, &v_sor, 0},
        {"MQ=", Reading::Float, &v_mq, 0},
        {"RPRS_min=", Reading::Float, &v_rprs_min, 0},
        {"MQR_min=", Reading::Float, &v_mqr_min, 0},
        {"MQR_max=", Reading::Float, &v_mqr_max, 0},
        {"RPRS_max=", Reading::Float, &v_rprs_max, 0},
        {"--quiet", Reading::Flag, &v_quiet, 0},
        {"--info", Reading::Flag, &keep_info, 0},
    };

    // Words are read in order, so a later word for the same option overwrites an earlier one.
    for (const std::string& word : words) {
        for (const OptionWord& option : options) {
            if (word.find(option.word) == std::string::npos) continue;
            // For a word that starts with the option word, this is the rest of the word:
            // "mincov=5" gives "5" and "tag=" gives "".
            std::string value = word.substr(std::string(option.word).size());
            switch (option.reading) {
                case Reading::Text:
                    *static_cast<std::string*>(option.setting) = value;
                    break;
                case Reading::TagText:
                    *static_cast<std::string*>(option.setting) = value.empty() ? "PASS" : value;
                    break;
                case Reading::LenientInt:
                    *static_cast<int*>(option.setting) = read_lenient_int(value);
                    break;
                case Reading::LenientFloat:
                    *static_cast<float*>(option.setting) = read_lenient_float(value);
                    break;
                case Reading::StrictInt: {
                    // threads= falls back to the current default, not an earlier value.
                    int fallback = option.setting == &v_threads ? v_concurentThreadsSupported : option.fallback;
                    *static_cast<int*>(option.setting) = read_strict_int(value).value_or(fallback);
                    break;
                }
                case Reading::Float:
                    set_float_setting(option.word, static_cast<float*>(option.setting), value);
                    break;
                case Reading::Flag:
                    *static_cast<int*>(option.setting) = 1;
                    break;
            }
            // The check runs after the value is stored: "delta=0.7" leaves 0.4 with a warning,
            // while "delta=0.4" passes without one.
            if (option.setting == &delta && delta > 0.4f) {
                delta = 0.4f;
                warnings.push_back("Delta was reduced to the maximum allowed: 0.40");
            }
            break;
        }
    }
}
