// A signal that waited for the renames of a run: it ends the run as
// interrupted (older outputs kept) unless the outputs were put in place, in
// which case the run ends as it would have. Each case runs in a child
// process, whose signal handling it changes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>

#include "io/output_set.h"
#include "io/process_guard.h"
#include "run/console.h"
#include "test_support.h"

namespace {

using test_support::read_file;

// The exit status of a child that runs `body` and then exits with status 0.
template <class Body>
int status_of_child(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Either way, a scratch file the run still holds is removed.
TEST(SignalHold, ASignalDuringTheRenamesEndsTheRunOnlyBeforeTheOutputsAreInPlace) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "not committed");
        test_support::ScratchDir dir;
        const std::string path = dir.write("out.txt", "older\n");
        const int status = status_of_child([&] {
            guard_process();
            Console console;
            OutputSet set({path}, 1, console);
            if (!set.create()) ::_exit(3);
            set.file(0).write("newer\n");
            // Never destroyed: the child ends in the handler.
            ScratchFile* rows = new ScratchFile(path, console);
            if (!rows->ok()) ::_exit(5);
            rows->write("rows\n");
            // The signal comes while a hold lasts, as it would during the renames.
            SignalHold hold;
            ::raise(SIGINT);
            if (commit && !set.commit()) ::_exit(4);
        });
        EXPECT_EQ(status, commit ? 0 : 128 + SIGINT);
        EXPECT_EQ(read_file(path), commit ? "newer\n" : "older\n");
        EXPECT_EQ(dir.list(), std::vector<std::string>{"out.txt"});
    }
}

}  // namespace
