// Console lines: padding to the width, cutting, open and closed lines, quiet
// mode, and the gathered warnings.
#include <gtest/gtest.h>

#include <string>

#include "run/console.h"
#include "test_support.h"

namespace {

using test_support::CapturedConsole;

// At width 80 each line is \r, then the indent and the text padded to fill exactly 80 columns, as
// 2 + 3 + 75 for "abc". Longer text is cut one column short and closed with a space: 79 x's at
// indent 2 become 77 x's and a space. Mode 1 ends the line with \n and mode 2 leaves it open;
// quiet 1 prints nothing and quiet 2 prints as usual.
TEST(ScreenMessage, PadsCutsAndCloses) {
    struct Case { int indent; std::string text; int mode; int quiet; std::string expected; };
    const std::string w78(78, 'x');
    const Case cases[] = {
        {2, "abc", 1, 0, "\r  abc" + std::string(75, ' ') + "\n"},
        {2, "abc", 2, 0, "\r  abc" + std::string(75, ' ')},
        {0, "", 1, 0, "\r" + std::string(80, ' ') + "\n"},
        {2, w78, 1, 0, "\r  " + w78 + "\n"},
        {2, w78 + "y", 1, 0, "\r  " + std::string(77, 'x') + " \n"},
        {2, "abc", 1, 1, ""},
        {2, "abc", 1, 2, "\r  abc" + std::string(75, ' ') + "\n"},
    };
    for (const Case& c : cases) {
        CapturedConsole captured;
        captured.console.screen_message(80, c.indent, c.text, c.mode, c.quiet);
        EXPECT_EQ(captured.text(), c.expected) << c.text;
    }
}

// Warnings print even in quiet mode. The second lines up under the first's text, 12 spaces being
// the width of "  Warnings: ", and each line is 82 bytes.
TEST(Warnings, PrintedOnceEvenWhenQuiet) {
    CapturedConsole captured;
    Console& console = captured.console;
    console.set_quiet(true);
    console.warn("first");
    console.warn("second");
    console.print_warnings();
    std::string first = "  Warnings: first";
    std::string second = "            second";
    EXPECT_EQ(captured.text(), "\r" + first + std::string(80 - first.size(), ' ') + "\n\r" + second +
                                   std::string(80 - second.size(), ' ') + "\n");
    // Printing empties the list, so a second print_warnings adds nothing.
    EXPECT_TRUE(console.warnings().empty());
    console.print_warnings();
    EXPECT_EQ(captured.text().size(), 2u * 82u);
}

// --quiet silences progress and summary lines, never the empty line that
// opens a command, help lines or raw text.
TEST(Console, QuietKeepsOnlyWhatItNeverSilences) {
    for (bool quiet : {false, true}) {
        CapturedConsole captured;
        Console& console = captured.console;
        console.set_quiet(quiet);
        console.title("checkad");
        console.say(2, "Loading ...", Line::Open);
        console.show(2, "help");
        console.raw("error");
        const std::string empty = "\r" + std::string(80, ' ') + "\n";
        const std::string title = "\ralleq::checkad" + std::string(66, ' ') + "\n";
        // Loading is an open line with no \n, so the \r that starts help writes over the same row.
        // Raw text gets neither \r nor padding.
        const std::string loading = "\r  Loading ..." + std::string(67, ' ');
        const std::string help = "\r  help" + std::string(74, ' ') + "\n";
        EXPECT_EQ(captured.text(), quiet ? empty + help + "error" : empty + title + loading + help + "error");
        // Quiet mode leaves the status alone; only fail() turns it to 1.
        EXPECT_EQ(console.status(), 0);
        console.fail();
        EXPECT_EQ(console.status(), 1);
    }
}

}  // namespace
