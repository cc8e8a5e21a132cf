// The INFO tests of hfilter, apart from the file handling.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/checking_step.h"
#include "run/command.h"

class OutputFile;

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

// hfilter's step, also the first step of clean: writes the verdict into
// FILTER and lists failing lines with their failed tests in `log`.
std::unique_ptr<CheckingStep> make_hfilter_step(const Settings& settings, OutputFile& log);

// The help lines of hfilter's thresholds, with their current values.
std::vector<HelpOption> hfilter_option_help(const Settings& settings);
