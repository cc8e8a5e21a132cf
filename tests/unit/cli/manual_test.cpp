// Text of the manual page: what roff would take for a request or an escape
// prints as written. The help screens the page is made from fit the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/command_table.h"
#include "cli/manual.h"
#include "run/settings.h"

namespace {

TEST(Manual, RoffText) {
    const struct {
        const char* text;
        const char* roff;
    } cases[] = {
        {"", ""},
        {"the input VCF file [mandatory]", "the input VCF file [mandatory]"},
        {".ad.vcf", "\\&.ad.vcf"},                      // a request at a line's start
        {"'quoted' text", "\\&'quoted' text"},          // the other control character
        {"calls.vcf 'x'", "calls.vcf 'x'"},             // harmless past the start
        {"--quiet", "\\-\\-quiet"},                      // hyphen-minus, as typed
        {"chr:start-end", "chr:start\\-end"},
        {"C:\\data\\fB", "C:\\edata\\efB"},              // no escape, no font change
    };
    for (const auto& c : cases) EXPECT_EQ(roff_text(c.text), c.roff) << c.text;
}

// A help screen line is cut at 80 columns: every option line, its name
// padded to 11, must fit after the indent of 5.
TEST(HelpScreens, EveryOptionLineFitsTheScreen) {
    const Settings settings;
    for (const Command* command : command_table())
        for (const HelpOption& option : command->help(settings))
            EXPECT_LE(5 + std::max<size_t>(option.name.size(), 11) + option.description.size(), 80u)
                << command->word << ": " << option.name << " " << option.description;
}

}  // namespace
