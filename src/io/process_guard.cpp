#include "io/process_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The registry the handler reads: a fixed table of copies, so the handler
// touches no allocator. Entries change only on the main thread, with the
// signals blocked.
constexpr int kSlots = 64;
char* temporaries[kSlots] = {};
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t pending = 0;
volatile sig_atomic_t in_place = 0;  // the outputs are renamed into place
volatile sig_atomic_t in_place_status = 0;  // and the run would end with this

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_temporaries() {
    for (char* path : temporaries)
        if (path) ::unlink(path);
}

// Once the outputs are in place, only scratch files are left registered.
[[noreturn]] void end_in_place() {
    remove_temporaries();
    _exit(in_place_status);
}

extern "C" void on_signal(int number) {
    if (in_place) end_in_place();
    if (holding) {
        pending = number;
        return;
    }
    remove_temporaries();
    _exit(128 + number);
}

// Blocks the signals of the handler in this thread while it lives.
class Blocked {
public:
    Blocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int number : kSignals) sigaddset(&set, number);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

void reopen_if_closed(int fd, int flags) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
    // The lowest free descriptor is this one.
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
}

}  // namespace

void guard_process() {
    in_place = 0;
    reopen_if_closed(0, O_RDONLY);
    reopen_if_closed(1, O_WRONLY);
    reopen_if_closed(2, O_WRONLY);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals) sigaddset(&action.sa_mask, number);
    for (int number : kSignals) sigaction(number, &action, nullptr);
}

void register_temporary(const std::string& path) {
    Blocked blocked;
    for (char*& slot : temporaries) {
        if (slot) continue;
        slot = strdup(path.c_str());
        return;
    }
}

void unregister_temporary(const std::string& path) {
    Blocked blocked;
    for (char*& slot : temporaries) {
        if (!slot || path != slot) continue;
        char* copy = slot;
        slot = nullptr;
        std::free(copy);
        return;
    }
}

void mark_outputs_in_place(int status) {
    in_place_status = status;
    in_place = 1;
}

SignalHold::SignalHold() { holding = holding + 1; }

SignalHold::~SignalHold() {
    holding = holding - 1;
    if (holding == 0 && pending != 0 && in_place) end_in_place();
    if (holding == 0 && pending != 0) {
        remove_temporaries();
        _exit(128 + pending);
    }
}
