// The number readings of the command line and of the data, and the two
// ways a number is written.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/numbers.h"

namespace {

// Leading spaces and a sign are accepted, and reading stops at the first non-digit. No digits
// gives 0, and values past the int range clamp to INT_MAX or INT_MIN.
TEST(Readings, LenientInteger) {
    const struct { const char* text; int value; } cases[] = {
        {"12", 12}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"  -7", -7}, {"+5", 5}, {"-", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"1.9", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(read_lenient_int(c.text), c.value) << c.text;
}

// Only decimal forms are read, so "inf", "nan" and "0x10" all give 0. A dangling exponent, as in
// "1e", is ignored, leaving 1.
TEST(Readings, LenientNumber) {
    const struct { const char* text; float value; } cases[] = {
        {"0.95x", 0.95f}, {"abc", 0.0f}, {"", 0.0f}, {"1e-2", 0.01f}, {"1e", 1.0f}, {" -0.5", -0.5f},
        {".5", 0.5f}, {"5.", 5.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"0x10", 0.0f}, {"1000000", 1000000.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(read_lenient_float(c.text), c.value) << c.text;
}

// The strict reading still allows trailing text, as in "12abc", but fails when there are no digits
// or the value is outside int. The limits themselves pass.
TEST(Readings, StrictInteger) {
    const struct { const char* text; bool ok; int value; } cases[] = {
        {"12", true, 12}, {"12abc", true, 12}, {"-3", true, -3}, {"0", true, 0}, {" 7", true, 7},
        {"abc", false, 0}, {"", false, 0}, {"99999999999", false, 0}, {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN}, {"2147483648", false, 0}, {"-", false, 0},
    };
    for (const auto& c : cases) {
        auto read = read_strict_int(c.text);
        EXPECT_EQ(read.has_value(), c.ok) << c.text;
        if (c.ok && read) {
            EXPECT_EQ(*read, c.value) << c.text;
        }
    }
}

// Unlike the lenient reading, this accepts "nan". An overflowing "1e99" and a text with no number
// give an empty result, and "1.99999999" rounds to 2.0f.
TEST(Readings, Float) {
    EXPECT_EQ(*read_float("2.5x"), 2.5f);
    EXPECT_EQ(*read_float("1.99999999"), 2.0f);
    EXPECT_TRUE(std::isnan(*read_float("nan")));
    EXPECT_FALSE(read_float("abc").has_value());
    EXPECT_FALSE(read_float("").has_value());
    EXPECT_FALSE(read_float("1e99").has_value());
    EXPECT_EQ(*read_float("-1e2"), -100.0f);
}

// Data values are read without strtof when they are plain decimals; every
// reading must still be strtof's, to the bit, with the same length used.
TEST(Readings, FloatIsStrtofToTheBit) {
    std::vector<std::string> texts = {"0", "-0", "+0", "1.", ".5", "-.5", "60.00", "16777216", "16777217",
                                      "16777215.5", "0.1", "0.3", "3.4028235", "1.0000001", "0.0000000001",
                                      "0.00000000001", "0.99999999", "1.5e3", "0x10", "1.5E", "  2.5", "2.5 ",
                                      "1.25abc", "-", ".", "+.", std::string(70, '0') + "1", "0." + std::string(9, '9')};
    // A fixed seed and a 64-bit linear congruential step make the 300000 random texts the same on
    // every run. next keeps the top 31 bits of the state, modulo bound.
    uint64_t state = 12345;
    auto next = [&state](uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    for (int i = 0; i < 300000; ++i) {
        // A quarter of the texts get a '-', then up to 8 digits. A nonzero fraction adds '.'
        // followed by one fewer digits than its value, so "." or "-." alone can appear. An eighth
        // of the texts get a trailing ';'.
        std::string text = next(4) == 0 ? "-" : "";
        const uint64_t whole = next(9), fraction = next(12);
        for (uint64_t d = 0; d < whole; ++d) text += static_cast<char>('0' + next(10));
        if (fraction > 0) text += '.';
        for (uint64_t d = 1; d < fraction; ++d) text += static_cast<char>('0' + next(10));
        if (next(8) == 0) text += ";";
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // A text past 63 bytes is read from its first 63.
        const std::string head = text.substr(0, 63);
        char* end = nullptr;
        const float expected = std::strtof(head.c_str(), &end);
        const std::optional<float> read = read_float(text);
        // If strtof's end pointer does not move, there is no number, and read_float must then be
        // empty. memcmp compares bits, so -0 against 0, or a rounding off by one unit in the last
        // place, fails.
        ASSERT_EQ(read.has_value(), end != head.c_str()) << text;
        if (!read) continue;
        float value = 0.0f;
        ASSERT_TRUE(read_value_float(text, value)) << text;
        EXPECT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0) << text;
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof expected), 0) << text;
    }
}

TEST(Numbers, SixDecimals) {
    EXPECT_EQ(format_float(0.3f), "0.300000");
    EXPECT_EQ(format_float(1000000.0f), "1000000.000000");
    EXPECT_EQ(format_float(-2.5f), "-2.500000");
}

// append_float must match printf's "%f" on the value widened to double, including its spellings of
// infinity and NaN and "-0.000000".
TEST(Numbers, SixDecimalsAsPrintfWritesThem) {
    std::vector<float> values = {0.0f, -0.0f, 1e-7f, 5e-7f, 4.9999997e-7f, 2.5e-6f, -0.3f, 0.1f, 1e9f, 3e14f, 1e30f,
                                 -1e30f, INFINITY, -INFINITY, NAN};
    // Every share a run can print: counts over twice the number of samples.
    for (int samples = 1; samples <= 700; ++samples)
        for (int count = 0; count <= 2 * samples; ++count)
            values.push_back(static_cast<float>(count) / (2.0f * static_cast<float>(samples)));
    for (float value : values) {
        char expected[512];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
        std::string actual;
        append_float(actual, value);
        ASSERT_EQ(actual, expected) << value;
    }
}

}  // namespace
