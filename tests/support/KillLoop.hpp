#pragma once
// The crash tests' fork, kill and reap: a child process works and reports numbers through a pipe until it
// is killed at a moment the test picks; the test then reopens what the child left on disk.

#include "engine/core/Result.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

/// How many kills a crash test makes: LOO_STORE_KILLS when it is a positive number (scripts/store-crash
/// sets 1,000), else `byDefault`.
inline int StoreKillCount(int byDefault) {
    const char* text = std::getenv("LOO_STORE_KILLS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : byDefault;
}

/// Forks a child that runs `work(reportFd)`, kills it with SIGKILL after `life` and reaps it. `work` must
/// not return (it leaves with _exit on a fault of its own) and writes each report as one std::int32_t: a
/// pipe write that small is atomic, so no report is ever read in half. Gives every number the child
/// reported, in order; fails when the child could not be started or reaped, or stopped before the kill
/// (with its exit code).
inline eng::Result<std::vector<std::int32_t>> RunUntilKilled(const std::function<void(int reportFd)>& work,
                                                             std::chrono::microseconds life) {
    int fds[2];
    if (::pipe(fds) != 0)
        return eng::Fail("cannot make the report pipe");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return eng::Fail("cannot fork the child");
    }
    if (child == 0) {
        ::close(fds[0]);
        work(fds[1]);
        // no exit handlers or test teardown in the child: they belong to the parent
        ::_exit(13);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(life);
    const bool killed = ::kill(child, SIGKILL) == 0;
    int status = 0;
    const bool reaped = ::waitpid(child, &status, 0) == child;
    std::vector<std::int32_t> reports;
    std::int32_t report = 0;
    while (::read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report))
        reports.push_back(report);
    ::close(fds[0]);
    if (!killed || !reaped)
        return eng::Fail("cannot kill and reap the child");
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return eng::Fail("the child stopped on its own with exit code " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    return reports;
}

} // namespace test
