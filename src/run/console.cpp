/*
 * Writes the run's console output to a file descriptor. Status lines start with a carriage return
 * and are padded to a fixed width, so each one overwrites the last. Warnings are collected and
 * printed whole, and elapsed time is measured from construction. Every write goes through
 * write_all, which stops all later output after the first failed write.
 */
#include "run/console.h"

#include <unistd.h>

#include <cerrno>

#include "run/settings.h"
#include "text/numbers.h"

const char* const Program_name = "alleq";
const char* const Program_version = ALLEQ_VERSION;
const char* const Program_author = ALLEQ_AUTHOR;
const char* const Program_contact = ALLEQ_CONTACT;
const char* const Program_website = ALLEQ_WEBSITE;

Console::Console() : start_(std::chrono::steady_clock::now()) {}

// A write may take only part of the bytes, so the loop drops the written prefix and tries again
// until nothing is left. An interrupted call is simply retried.
void Console::write_all(std::string_view bytes) {
    while (!bytes.empty() && !broken_) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // A closed pipe or a full disk behind the console: the run goes
            // on without it.
            broken_ = true;
            write_error_ = errno;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// Text longer than the room after the indent is cut to width - indent - 1 characters. For example,
// with width 80 and indent 2, a 100-character text keeps 77 characters plus one padding space.
// Padding clears what a longer earlier line left behind. Without line_mode 1 the line stays open
// for the next message to overwrite.
void Console::screen_message(int width, int indent, std::string_view text, int line_mode, int quiet) {
    if (quiet == 1) return;
    if (indent < 0) indent = 0;
    if (static_cast<long>(text.size()) + indent > width) {
        const long keep = static_cast<long>(width) - indent - 1;
        text = text.substr(0, keep > 0 ? static_cast<size_t>(keep) : 0);
    }
    std::string line;
    line.reserve(static_cast<size_t>(width) + 2);
    line += '\r';
    line.append(static_cast<size_t>(indent), ' ');
    line += text;
    const long pad = static_cast<long>(width) - indent - static_cast<long>(text.size());
    if (pad > 0) line.append(static_cast<size_t>(pad), ' ');
    if (line_mode == 1) line += '\n';
    write_all(line);
}

bool Console::is_terminal() const { return ::isatty(fd_) == 1; }

void Console::title(std::string_view command_word) {
    show(0, "");
    say(0, std::string(Program_name) + "::" + std::string(command_word));
}

void Console::raw(std::string_view text) { write_all(text); }

void Console::print_warnings() {
    // Whole, also when longer than the console line: a warning names files
    // and reasons that must not be cut.
    for (size_t i = 0; i < warnings_.size(); ++i) {
        // The first warning carries the heading, and later ones are indented by 12 spaces, the
        // heading's length, so they line up.
        const std::string text = (i == 0 ? "  Warnings: " : "            ") + warnings_[i];
        if (text.size() <= static_cast<size_t>(kWidth)) show(0, text);
        else write_all("\r" + text + "\n");
    }
    // Cleared so that the same warnings are not printed again.
    warnings_.clear();
}

void Console::print_elapsed() {
    // Measured in milliseconds and shown in seconds.
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start_;
    say(2, "Elapsed time: " + format_float(elapsed.count() / 1000.0) + " s");
    say(0, "");
}
