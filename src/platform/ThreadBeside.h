#pragma once

// A thread for work that should run beside the caller, not in turns with it. The kernel
// starts a new thread on its creator's processor and moves it away only at a later
// balancing tick, a few milliseconds on; work of that length would otherwise share one
// processor with the very start-up it was meant to run beside.
namespace tollvane {

// Runs `work` on a detached thread that may use every processor the process may, except
// the caller's (all of them when there is no other). False when no thread could start.
bool startThreadBeside(void (*work)());

} // namespace tollvane
