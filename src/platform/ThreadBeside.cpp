#include "platform/ThreadBeside.h"

#include <pthread.h>
#include <sched.h>

namespace tollvane {
namespace {

void *run(void *work)
{
    reinterpret_cast<void (*)()>(work)();
    return nullptr;
}

// Every processor the process may use but the one this thread runs on; false when that
// leaves none.
bool otherProcessors(cpu_set_t &set)
{
    CPU_ZERO(&set);
    const int current = sched_getcpu();
    if (current < 0 || sched_getaffinity(0, sizeof set, &set) != 0)
        return false;
    CPU_CLR(current, &set);
    return CPU_COUNT(&set) > 0;
}

} // namespace

std::optional<pthread_t> startThreadBeside(void (*work)())
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return std::nullopt;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    cpu_set_t elsewhere;
    if (otherProcessors(elsewhere))
        pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, run, reinterpret_cast<void *>(work)) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return std::nullopt;
    return thread;
}

void letRunAnywhere(pthread_t thread)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) == 0)
        pthread_setaffinity_np(thread, sizeof all, &all);
}

} // namespace tollvane
