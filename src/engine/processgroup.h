#pragma once

#include <QDeadlineTimer>

#include <sys/types.h>
#include <vector>

// An engine's process group, as the program ends it: what the engine started lives on in the
// group after the engine itself is gone.
namespace processgroup {

// Sends `signal` to every process of the group; false when the group is no more.
bool signal(pid_t group, int signal);

// Whether a process of the group still runs. One that has ended but is not yet waited for by
// whoever adopted it (a zombie) answers signals as if alive, yet holds nothing: it does not count,
// so that an ended group is not waited for until the bound.
bool running(pid_t group);

// Waits, a few milliseconds at a time, until none of the groups runs or the deadline passes.
void awaitEnd(const std::vector<pid_t> &groups, QDeadlineTimer deadline);

} // namespace processgroup
