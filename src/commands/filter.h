// filter's step, also the "pass" and "filter" steps of clean.
#pragma once

#include <memory>
#include <string>

#include "commands/checking_step.h"

// Keeps the data lines whose FILTER column is one of the comma-separated
// `tags` (the whole text, byte for byte).
std::unique_ptr<CheckingStep> make_filter_step(const Settings& settings, const std::string& tags);
