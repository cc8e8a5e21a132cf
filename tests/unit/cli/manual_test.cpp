// Text of the manual page: what roff would take for a request or an escape
// prints as written.
#include <gtest/gtest.h>

#include "cli/manual.h"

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

}  // namespace
