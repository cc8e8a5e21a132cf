// Number readings on raw column text, without allocation.
#pragma once

#include <string_view>

// Base-10 leading-part reading: optional white space and sign, then digits;
// "100abc" gives 100. False when no digit is found or the value does not
// fit a 32-bit signed integer.
bool parse_int_prefix(std::string_view text, int& value);
