#pragma once

// Runs a program to its end as a whole process, for benchmarks that set our command-line
// tools beside other programs doing the same work: the wall time from fork to exit and
// the child's peak resident size.
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace tollvane::bench {

struct ProcessRun {
    double seconds = 0;
    long maxRssKiB = 0;
    bool ok = false; // exited with 0
};

// Standard output is thrown away (the programs' results are files); standard error too
// when `quiet`.
inline ProcessRun runProcess(const std::vector<std::string> &argv, bool quiet = false)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        if (quiet)
            std::freopen("/dev/null", "w", stderr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    ProcessRun r;
    r.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    r.maxRssKiB = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

} // namespace tollvane::bench
