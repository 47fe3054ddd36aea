// The end-with-parent launcher: it runs its program only under the parent it is told of.
// That the program then ends with its parent, however the parent ends, tools/try-sandbox's
// tests show.
#include "sandbox_program.h"

#include "case_name.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using sandboxtest::ChildProcess;
using sandboxtest::EndWithParentPath;
using sandboxtest::Patience;

struct LaunchRow {
    std::string name;
    bool givesItsParent; // else it names process 1
    std::string program;
    std::optional<std::string> output;
    int exitCode;
    std::string errorOutput;
};

class EndWithParent : public testing::TestWithParam<LaunchRow> {};

TEST_P(EndWithParent, RunsTheProgramOnlyUnderTheParentItIsToldOf) {
    const LaunchRow& row = GetParam();
    const std::string parent = row.givesItsParent ? std::to_string(::getpid()) : "1";
    ChildProcess launched({EndWithParentPath, parent, row.program, "ran"});
    EXPECT_EQ(launched.readLine(Patience), row.output);
    EXPECT_EQ(launched.exitCode(Patience), row.exitCode);
    EXPECT_EQ(launched.errorOutput(), row.errorOutput);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndWithParent,
    testing::Values(LaunchRow{"UnderItsParent", true, "/bin/echo", "ran", 0, ""},
                    LaunchRow{"UnderAnotherParent", false, "/bin/echo", std::nullopt, 1,
                              "end-with-parent: process 1 is not its parent\n"},
                    LaunchRow{"ProgramMissing", true, "/nonexistent/program", std::nullopt, 127,
                              "end-with-parent: cannot run /nonexistent/program: No such file or "
                              "directory\n"}),
    testsupport::CaseName{});

} // namespace
