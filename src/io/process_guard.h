// What keeps a run from harming files when its process is disturbed: closed
// standard streams, a reader gone from the console pipe, signals that end
// the run while outputs are being written.
#pragma once

#include <string>

// Once at start, before any file is opened: a closed descriptor 0, 1 or 2
// is given /dev/null (so an output file never becomes "standard output"),
// SIGPIPE and SIGXFSZ are ignored (a write failure is reported instead), and
// SIGINT, SIGTERM and SIGHUP remove the temporary files below and end the
// process with status 128 + the signal.
void guard_process();

// The temporary files that a signal removes. Main thread only.
void register_temporary(const std::string& path);
void unregister_temporary(const std::string& path);

// Once the outputs of the run are in place, what is left of it (its summary
// lines) is no reason to report it interrupted: a signal from then on, or one
// that waited for the renames, ends the process at once with `status`, the
// one the run would have ended with.
void mark_outputs_in_place(int status);

// While one lives, those signals wait: the outputs of a run are renamed into
// place together. A signal that came meanwhile ends the process when the
// last hold goes (with the run's status if the outputs were put in place).
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};
