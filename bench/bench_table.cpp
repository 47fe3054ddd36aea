/*
 * Runs the registered benchmarks and prints figures as a text table. RunWithMedians hands the
 * library a MedianCollector, which stores the reported medians by benchmark name; nanoseconds
 * looks them up afterwards, so asking before the run throws. Callers format numbers with Fixed and
 * pass finished rows to PrintTable.
 */
#include "bench_table.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

// The member pointer picks the column to measure. Starting from the header's length keeps the
// heading aligned even when there are no rows.
std::size_t Widest(const std::vector<TableRow>& rows, std::string TableRow::*column,
                   std::size_t header) {
    std::size_t width = header;
    for (const TableRow& row : rows) {
        width = std::max(width, (row.*column).size());
    }
    return width;
}

} // namespace

void PrintTable(const std::string& title, const std::vector<TableRow>& rows) {
    // 7, 7 and 6 are the lengths of the headings Measure, Figures and Target, so a changed heading
    // needs its number changed too.
    const std::size_t measureWidth = Widest(rows, &TableRow::measure, 7);
    const std::size_t figuresWidth = Widest(rows, &TableRow::figures, 7);
    const std::size_t targetWidth = Widest(rows, &TableRow::target, 6);
    const auto line = [&](const std::string& measure, const std::string& figures,
                          const std::string& target, const std::string& met) {
        std::cout << "| " << std::left << std::setw(static_cast<int>(measureWidth)) << measure
                  << " | " << std::setw(static_cast<int>(figuresWidth)) << figures << " | "
                  << std::setw(static_cast<int>(targetWidth)) << target << " | " << std::setw(3)
                  << met << " |\n";
    };
    std::cout << "\n" << title << "\n\n";
    line("Measure", "Figures", "Target", "Met");
    line(std::string(measureWidth, '-'), std::string(figuresWidth, '-'),
         std::string(targetWidth, '-'), "---");
    for (const TableRow& row : rows) {
        line(row.measure, row.figures, row.target, row.met ? "yes" : "NO");
    }
    std::cout << std::flush;
}

MedianCollector::MedianCollector() : ConsoleReporter(OO_Tabular) {
    SetOutputStream(&std::clog);
    SetErrorStream(&std::clog);
}

void MedianCollector::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            // The run name carries no median suffix, so lookups use the plain name. Dividing by
            // the unit's multiplier gives seconds: 2.5 us / 1e6 * 1e9 = 2500 ns.
            medians_[run.run_name.str()] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
    }
}

double MedianCollector::nanoseconds(const std::string& name) const {
    const auto found = medians_.find(name);
    if (found == medians_.end()) {
        // A benchmark left out by --benchmark_filter has no entry and ends up here, not as a zero
        // in some ratio.
        throw std::runtime_error("no median measured for " + name);
    }
    return found->second;
}

void RunWithMedians(int argc, char** argv, MedianCollector& collector) {
    // Repetitions and medians, because these machines are noisy.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    std::vector<char*> arguments{argv[0], repetitions.data(), aggregatesOnly.data()};
    // The caller's arguments follow the defaults, so a flag given again there overrides them.
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
}

std::string Fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

} // namespace bench
