// What is truly process-wide in a run: the console with its warnings, the
// clock and the run status. The front end makes one and hands it to the
// command; one thread at a time uses it (while the engine runs, the one
// holding the writing turn).
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// An open line has no line end: the next message, which begins with a
// carriage return, writes over it on a terminal.
enum class Line { Open = 2, Closed = 1 };

class Console {
public:
    static constexpr int kWidth = 80;  // screen_size

    Console();

    // Console text goes to descriptor `fd` (1, or 2 when standard output
    // carries an output file).
    void write_to(int fd) { fd_ = fd; }
    void set_quiet(bool quiet) { quiet_ = quiet; }
    bool quiet() const { return quiet_; }
    // A person watches the console: progress may be redrawn in place.
    bool is_terminal() const;

    // "\r", `indent` spaces, `text` and padding, so that the line is exactly
    // `width` characters wide; a closed line (line_mode 1) then ends with
    // "\n". A text too long for the width is cut to width - indent - 1
    // bytes. quiet == 1 prints nothing at all.
    void screen_message(int width, int indent, std::string_view text, int line_mode, int quiet);

    // A progress or summary line: silenced by --quiet.
    void say(int indent, std::string_view text, Line line = Line::Closed) {
        screen_message(kWidth, indent, text, static_cast<int>(line), quiet_ ? 1 : 0);
    }
    // A line that --quiet never silences (help screens, the empty line before
    // a command's title).
    void show(int indent, std::string_view text) { screen_message(kWidth, indent, text, 1, 0); }
    // A command's opening lines: an empty line (even with --quiet), then
    // "alleq::<command_word>".
    void title(std::string_view command_word);
    // The title, then "Loading and processing ..." on an open line.
    void start_pass(std::string_view command_word) {
        title(command_word);
        say(2, "Loading and processing ...", Line::Open);
    }
    // Text written as it is, never silenced ("error", the unknown-command lines).
    void raw(std::string_view text);
    // A write to the console failed (its errno, or 0). A run goes on without
    // its console; a help screen or the version, whose text is the job, fails.
    int write_error() const { return write_error_; }

    // Warnings are gathered and shown together (print_warnings).
    void warn(std::string text) { warnings_.push_back(std::move(text)); }
    const std::vector<std::string>& warnings() const { return warnings_; }
    // "Warnings: " and the gathered texts, one line each, even with --quiet;
    // the list is emptied.
    void print_warnings();

    // The command could not do its job: the exit status becomes 1.
    void fail() { status_ = 1; }
    int status() const { return status_; }

    // "Elapsed time: <seconds> s" and an empty line, silenced by --quiet.
    void print_elapsed();

private:
    void write_all(std::string_view bytes);

    int fd_ = 1;
    bool quiet_ = false;
    bool broken_ = false;  // the console can no longer be written: dropped
    int write_error_ = 0;
    int status_ = 0;
    std::vector<std::string> warnings_;
    std::chrono::steady_clock::time_point start_;
};
