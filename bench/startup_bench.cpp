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

Launch MedianOf(const std::vector<Launch>& launches) {
    return {MedianOf(launches, &Launch::milliseconds), MedianOf(launches, &Launch::cpuMilliseconds),
            MedianOf(launches, &Launch::peakMiB)};
}

struct Program {
    const char* path;
    std::vector<Launch> launches;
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

std::string Ratio(double ours, double reference, const std::string& name, const char* unit) {
    return bench::Fixed(ours, 1) + " " + unit + " vs " + name + " " + bench::Fixed(reference, 1) +
           " " + unit + ": " + bench::Fixed(ours / reference, 2) + "x";
}

} // namespace

int main() try {
    std::vector<Program> programs{
        {ZIBSMS_PROGRAM, {}}, {ZIBSMS_MINIMAL_WITH_CURL, {}}, {ZIBSMS_MINIMAL, {}}};
    LaunchInRotation(programs);
    const Launch ours = MedianOf(programs[0].launches);
    const Launch withCurl = MedianOf(programs[1].launches);
    const Launch minimal = MedianOf(programs[2].launches);
    const std::string curlName = "minimal window with libcurl";
    const std::string plainName = "minimal window";
    bench::PrintTable(
        "Start-up, offscreen (medians of " + std::to_string(Rounds) + " rotated runs)",
        {{"Exec to first painted frame",
          Ratio(ours.milliseconds, withCurl.milliseconds, curlName, "ms"), "<= 1.25x",
          ours.milliseconds <= 1.25 * withCurl.milliseconds},
         {"Processor time to first painted frame",
          Ratio(ours.cpuMilliseconds, withCurl.cpuMilliseconds, curlName, "ms"), "(report)", true},
         {"Peak memory (max RSS)", Ratio(ours.peakMiB, withCurl.peakMiB, curlName, "MiB"),
          "<= 1.15x", ours.peakMiB <= 1.15 * withCurl.peakMiB},
         {"Exec to first painted frame",
          Ratio(ours.milliseconds, minimal.milliseconds, plainName, "ms"), "(report)", true},
         {"Peak memory (max RSS)", Ratio(ours.peakMiB, minimal.peakMiB, plainName, "MiB"),
          "(report)", true}});
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
