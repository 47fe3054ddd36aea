// Start-up cost of the program against two minimal Qt windows, one of them linked with libcurl as
// the program is: wall time from exec to the first painted frame and peak memory, both on the
// offscreen platform, in rotated runs.
#include "bench_table.h"

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int Rounds = 31;
constexpr int WarmUpRounds = 3;
constexpr int FrameWaitMilliseconds = 30'000;

// One start-up, or the medians of many: wall time from exec to the first painted frame, the
// processor time it took (user and system; less disturbed by a busy machine) and peak RSS.
struct Launch {
    double milliseconds;
    double cpuMilliseconds;
    double peakMiB;
};

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

std::vector<std::string> ChildEnvironment(int frameFd) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        if (!text.starts_with("LD_PRELOAD=") && !text.starts_with("QT_QPA_PLATFORM=")) {
            variables.push_back(text);
        }
    }
    variables.push_back("LD_PRELOAD=" + std::string(ZIBSMS_FIRST_FRAME_HOOK));
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    variables.push_back("ZIBSMS_BENCH_FRAME_FD=" + std::to_string(frameFd));
    return variables;
}

std::optional<long long> ReadFrameTime(int fd) {
    std::string text;
    pollfd readable{fd, POLLIN, 0};
    char buffer[32];
    while (poll(&readable, 1, FrameWaitMilliseconds) > 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return std::stoll(text);
}

double Milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

Launch LaunchUntilFirstFrame(const std::string& program) {
    int frame[2];
    if (pipe(frame) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> variables = ChildEnvironment(frame[1]);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    const long long started = MonotonicNanoseconds();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, envp.data());
    close(frame[1]);
    if (spawned != 0) {
        close(frame[0]);
        throw std::runtime_error("cannot start " + program);
    }
    const std::optional<long long> painted = ReadFrameTime(frame[0]);
    close(frame[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!painted || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " painted no frame");
    }
    return {static_cast<double>(*painted - started) / 1e6,
            Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MedianOf(const std::vector<Launch>& launches, double Launch::*figure) {
    std::vector<double> values;
    for (const Launch& launch : launches) {
        values.push_back(launch.*figure);
    }
    return Median(values);
}

struct Program {
    const char* name;
    const char* path;
    std::vector<Launch> launches; // one a round
};

// Every program once per round, the order rotated every round, so that drift in the machine and
// the place in a round hit them all alike.
void LaunchInRotation(std::vector<Program>& programs) {
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Program& program = programs[(static_cast<std::size_t>(round) + i) % programs.size()];
            const Launch launch = LaunchUntilFirstFrame(program.path);
            if (round >= WarmUpRounds) {
                program.launches.push_back(launch);
            }
        }
    }
}

// The median of the rounds' own ratios: the launches of a round run back to back, so a slow
// spell of the machine hits both sides of a ratio rather than one program's median.
double MedianRatio(const Program& ours, const Program& reference, double Launch::*figure) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < ours.launches.size(); ++round) {
        ratios.push_back(ours.launches[round].*figure / reference.launches[round].*figure);
    }
    return Median(ratios);
}

struct Comparison {
    const char* measure;
    double Launch::*figure;
    const char* unit;
    std::optional<double> limit; // none: reported only
};

bench::TableRow Compare(const Program& ours, const Program& reference,
                        const Comparison& comparison) {
    const double ratio = MedianRatio(ours, reference, comparison.figure);
    const auto median = [&](const Program& program) {
        return bench::Fixed(MedianOf(program.launches, comparison.figure), 1) + " " +
               comparison.unit;
    };
    const std::optional<double> limit = comparison.limit;
    return {comparison.measure,
            median(ours) + " vs " + reference.name + " " + median(reference) + ": " +
                bench::Fixed(ratio, 2) + "x",
            limit ? "<= " + bench::Fixed(*limit, 2) + "x" : "(report)", !limit || ratio <= *limit};
}

} // namespace

int main() try {
    std::vector<Program> programs{{"zibsms", ZIBSMS_PROGRAM, {}},
                                  {"minimal window with libcurl", ZIBSMS_MINIMAL_WITH_CURL, {}},
                                  {"minimal window", ZIBSMS_MINIMAL, {}}};
    LaunchInRotation(programs);
    const Program& ours = programs[0];
    const Program& withCurl = programs[1];
    const Program& minimal = programs[2];
    const Comparison time{"Exec to first painted frame", &Launch::milliseconds, "ms", 1.25};
    const Comparison processor{"Processor time to first painted frame", &Launch::cpuMilliseconds,
                               "ms", std::nullopt};
    const Comparison memory{"Peak memory (max RSS)", &Launch::peakMiB, "MiB", 1.15};
    bench::PrintTable(
        "Start-up, offscreen (" + std::to_string(Rounds) +
            " rotated rounds; medians, and medians of the rounds' ratios)",
        {Compare(ours, withCurl, time), Compare(ours, withCurl, processor),
         Compare(ours, withCurl, memory),
         Compare(ours, minimal, {time.measure, time.figure, time.unit, std::nullopt}),
         Compare(ours, minimal, {memory.measure, memory.figure, memory.unit, std::nullopt})});
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
