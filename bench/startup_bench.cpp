// Start-up cost of the program against a minimal Qt window: wall time from exec to the first
// painted frame and peak memory, both on the offscreen platform, in alternating runs.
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

constexpr int Rounds = 15;
constexpr int WarmUpRounds = 2;
constexpr int FrameWaitMilliseconds = 30'000;

struct Launch {
    double milliseconds;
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
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Medians {
    double milliseconds;
    double peakMiB;
};

Medians MedianOf(const std::vector<Launch>& launches) {
    std::vector<double> times;
    std::vector<double> peaks;
    for (const Launch& launch : launches) {
        times.push_back(launch.milliseconds);
        peaks.push_back(launch.peakMiB);
    }
    return {Median(times), Median(peaks)};
}

} // namespace

int main() try {
    std::vector<Launch> program;
    std::vector<Launch> minimal;
    // Alternate, and swap the order every round, so drift in the machine hits both alike.
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        const bool programFirst = round % 2 == 0;
        const Launch first = LaunchUntilFirstFrame(programFirst ? ZIBSMS_PROGRAM : ZIBSMS_MINIMAL);
        const Launch second = LaunchUntilFirstFrame(programFirst ? ZIBSMS_MINIMAL : ZIBSMS_PROGRAM);
        if (round >= WarmUpRounds) {
            program.push_back(programFirst ? first : second);
            minimal.push_back(programFirst ? second : first);
        }
    }
    const Medians ours = MedianOf(program);
    const Medians reference = MedianOf(minimal);
    const double timeRatio = ours.milliseconds / reference.milliseconds;
    const double memoryRatio = ours.peakMiB / reference.peakMiB;
    bench::PrintTable(
        "Start-up, offscreen (medians of " + std::to_string(Rounds) + " alternating runs)",
        {{"Exec to first painted frame",
          bench::Fixed(ours.milliseconds, 1) + " ms vs minimal window " +
              bench::Fixed(reference.milliseconds, 1) + " ms: " + bench::Fixed(timeRatio, 2) + "x",
          "<= 1.25x", timeRatio <= 1.25},
         {"Peak memory (max RSS)",
          bench::Fixed(ours.peakMiB, 1) + " MiB vs minimal window " +
              bench::Fixed(reference.peakMiB, 1) + " MiB: " + bench::Fixed(memoryRatio, 2) + "x",
          "<= 1.3x", memoryRatio <= 1.3}});
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
