// The INFO tests of hfilter, apart from the file handling.
#pragma once

#include <string>
#include <string_view>

struct Settings;

// Tests the six annotations found in `info` against the thresholds of
// `settings`. `failed` receives the codes of the failed tests in INFO order,
// each with a leading comma (",FS,QD"); it stays empty when every test
// passes. An entry whose value is not a number, or that has no "=", is not
// tested.
void hard_filter_info(std::string_view info, const Settings& settings, std::string& failed);

// The FILTER value of a site after the tests (`failed` as hard_filter_info
// gives it): a passing site keeps an earlier verdict and turns "." into
// PASS; a failing one adds the codes of its failed tests, each once, to the
// codes it had, which replace "." or PASS ("LowQual;QD").
void filter_after_tests(std::string_view filter, std::string_view failed, std::string& value);
