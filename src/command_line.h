// Reading the words of the command line into the run settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Lenient integer: white space, sign, digits; 0 when there are none. Never fails.
// A number beyond the 32-bit range is clamped to it.
int read_lenient_int(const std::string& text);

// Lenient number: the longest leading decimal number (sign, digits, point,
// exponent) in double precision, narrowed to float; 0 when there is none.
float read_lenient_float(const std::string& text);

// Strict integer: like the lenient one, but no value when no digit is found
// or the number does not fit 32 bits.
std::optional<int> read_strict_int(const std::string& text);

// Float reading: the longest leading part that reads as a float (nan and inf
// included); no value when there is none or it is out of float range.
std::optional<float> read_float(const std::string& text);

// Reads every word after the command word into the settings.
void read_command_line(const std::vector<std::string>& words);
