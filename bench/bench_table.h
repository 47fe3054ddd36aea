#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// One line of the figures table: what was measured, the measured figures, the target and
// whether the figures meet it.
struct TableRow {
    std::string measure;
    std::string figures;
    std::string target;
    bool met;
};

void PrintTable(const std::string& title, const std::vector<TableRow>& rows);

// Prints like the console reporter, to stderr so that stdout carries only the table, and keeps the
// median real time of every benchmark, in nanoseconds per iteration, by benchmark name.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    MedianCollector();
    void ReportRuns(const std::vector<Run>& runs) override;
    double nanoseconds(const std::string& name) const;

private:
    std::map<std::string, double> medians_;
};

// Runs every registered benchmark with repetitions, reporting medians; extra arguments (for
// example --benchmark_filter) pass through.
void RunWithMedians(int argc, char** argv, MedianCollector& collector);

std::string Fixed(double value, int decimals);

} // namespace bench
