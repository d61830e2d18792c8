#pragma once

#include <optional>

#include <pthread.h>

// A thread for work that should run beside the caller, not in turns with it. The kernel
// starts a new thread on its creator's processor and moves it away only at a later
// balancing tick, a few milliseconds on; work of that length would otherwise share one
// processor with the very start-up it was meant to run beside.
namespace tollvane {

// Runs `work` on a detached thread that may use every processor the caller may, except
// the caller's own (all of them when there is no other). The handle is valid while the
// thread runs; nothing when no thread could start.
std::optional<pthread_t> startThreadBeside(void (*work)());

// Lets such a thread use the caller's processor too: for when the caller stops to wait
// for it, and the other processors may all be busy. The thread must still be running.
void letRunAnywhere(pthread_t thread);

} // namespace tollvane
