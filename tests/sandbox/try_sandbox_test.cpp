// tools/try-sandbox itself, run from a tree of its own where a stand-in cmake first on PATH plays
// the build: what it leaves behind when signalled at each stage, and which ports it refuses.
#include "sandbox_program.h"

#include "case_name.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using sandboxtest::ChildProcess;
using sandboxtest::EndWithParentPath;
using sandboxtest::Patience;
namespace fs = std::filesystem;

const fs::path TrySandbox = ZIBSMS_TRY_SANDBOX;
const fs::path FakeBuild = ZIBSMS_FAKE_BUILD;
const std::string StandInDisplay = ":97";
constexpr auto Step = std::chrono::milliseconds{10};

// True when the process has gone, or is only waiting to be reaped.
bool HasEnded(pid_t pid) {
    // The stat file disappears once the process has been reaped, so failing to open or read it
    // counts as ended.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (!std::getline(stat, fields)) {
        return true;
    }
    // "pid (name) state ...": the name may hold spaces and parentheses of its own.
    const std::size_t nameEnd = fields.rfind(')');
    // Searching from the end works because no later field holds a parenthesis: in "12 (a) b) Z 1"
    // the last one begins ") Z", the mark of a zombie.
    return nameEnd == std::string::npos || fields.compare(nameEnd, 3, ") Z") == 0;
}

// Polls, because the processes watched need not be children of this one and so cannot simply be
// waited for. The state is looked at before the clock, so a process that ends during the last
// sleep still counts as ended in time.
bool EndsWithin(pid_t pid, ChildProcess::Clock::duration limit) {
    const auto deadline = ChildProcess::Clock::now() + limit;
    while (!HasEnded(pid)) {
        if (ChildProcess::Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(Step);
    }
    return true;
}

// The kernel cuts this name to 15 characters; "zibsms-sandbox" has 14, so it can be compared
// whole. The result is empty when the process has gone.
std::string NameOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Every process below the given one, children before their own children.
std::vector<pid_t> Descendants(pid_t pid) {
    // The result is a snapshot: a process started after its parent was visited is missed, so
    // callers wait until the script has reached a known stage.
    std::vector<pid_t> found;
    // The file lists the children of one thread. The main thread has the same ID as its process,
    // so this reads the children which that thread started.
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    for (pid_t child = 0; children >> child;) {
        found.push_back(child);
        const std::vector<pid_t> below = Descendants(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// Makes this process the one that the script's orphans are handed to, and reaps them as they
// end, as init would; at the end, whatever of them still runs is killed.
class OrphanReaper {
public:
    // The thread starts in the body, after this process has become the subreaper and the other
    // members exist. The list has to be collected before the script ends, since orphans can no
    // longer be found by walking down from it.
    explicit OrphanReaper(std::vector<pid_t> watched) : watched_(std::move(watched)) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        thread_ = std::jthread([this](const std::stop_token& stop) { reap(stop); });
    }
    // The thread is joined first because reaped_ has no lock. A process already reaped is skipped,
    // as its ID may belong to another by now. After the kill, waitpid collects the process if it
    // has become a child of this one and otherwise returns at once with an error.
    ~OrphanReaper() {
        thread_.request_stop();
        thread_.join();
        for (const pid_t pid : watched_) {
            if (!reaped_.contains(pid) && !HasEnded(pid)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    OrphanReaper(const OrphanReaper&) = delete;
    OrphanReaper& operator=(const OrphanReaper&) = delete;

private:
    void reap(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            // Waits for the listed IDs one by one rather than for any child, which could take the
            // exit status of a child this class does not own. Until a process has been handed
            // over, waitpid fails for it and the next round tries again.
            for (const pid_t pid : watched_) {
                if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                    reaped_.insert(pid);
                }
            }
            std::this_thread::sleep_for(Step);
        }
    }

    const std::vector<pid_t> watched_;
    // Written by the thread and read by the destructor only after the join.
    std::set<pid_t> reaped_;
    std::jthread thread_;
};

// A port on 127.0.0.1 that nothing listened on a moment ago.
int FreePort() {
    // The temporary listener lives until the end of this statement, so the port is read while it
    // exists and the listener is gone when the caller gets the number.
    return sandboxtest::Listener().port();
}

// Only an explicit refusal counts; a connection that succeeds or fails in another way gives false.
bool RefusesConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = sandboxtest::LoopbackAddress(port);
    // errno is read here, before close can overwrite it.
    const bool refused =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// An unset PATH makes getenv return null, from which no string may be built, hence the fallback.
std::string SearchPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

// A temporary tree laid out as the source tree is where the script looks: tools/try-sandbox is
// the real script, and the stand-in build writes into the tree.
class ScriptTree {
public:
    ScriptTree() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "try-sandbox-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory");
        }
        root_ = pattern;
        fs::create_directory(root_ / "tools");
        fs::create_symlink(TrySandbox, root_ / "tools" / "try-sandbox");
    }
    // Removes the link to the script but not the script it points to, since remove_all does not
    // follow symbolic links.
    ~ScriptTree() { fs::remove_all(root_); }
    ScriptTree(const ScriptTree&) = delete;
    ScriptTree& operator=(const ScriptTree&) = delete;

    const fs::path& root() const { return root_; }

    // The script on the port, with a build that is slow or quick (see fake-build/cmake), in a
    // graphical session that the stand-in window never really uses.
    std::vector<std::string> command(const std::string& build, int port) const {
        return command(build, {"DISPLAY=" + StandInDisplay}, {std::to_string(port)});
    }

    // The script with these arguments, outside any graphical session but for the given
    // variables.
    std::vector<std::string> command(const std::string& build,
                                     const std::vector<std::string>& session,
                                     const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
        command.insert(command.end(), session.begin(), session.end());
        command.insert(command.end(),
                       {"PATH=" + FakeBuild.string() + ":" + SearchPath(), "FAKE_BUILD=" + build,
                        "SANDBOX_PROGRAM=" + sandboxtest::SandboxPath,
                        "END_WITH_PARENT=" + EndWithParentPath,
                        "FAKE_WINDOW=" + (FakeBuild / "zibsms").string(),
                        (root_ / "tools" / "try-sandbox").string()});
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

    // The process ID the stand-in build or window writes into the file, once it has.
    std::optional<pid_t> awaitPid(const std::string& file) const {
        // A file that is absent or still empty fails to yield a number, and is opened afresh on
        // the next round until Patience runs out.
        const auto deadline = ChildProcess::Clock::now() + Patience;
        while (ChildProcess::Clock::now() < deadline) {
            std::ifstream written(root_ / file);
            if (pid_t pid = 0; written >> pid) {
                return pid;
            }
            std::this_thread::sleep_for(Step);
        }
        return std::nullopt;
    }

private:
    fs::path root_;
};

// Reads the script's output up to the line it prints once the window runs.
bool AwaitWindowLine(ChildProcess& script) {
    // The line names the script's process ID, so it must match exactly; lines before it are read
    // and dropped. Each read has the full Patience to itself, so the limit applies to the gap
    // between lines, not to the whole wait.
    const std::string line = "try-sandbox, process " + std::to_string(script.pid()) +
                             ": closing the window stops the sandbox; Ctrl+C here closes both";
    for (std::optional<std::string> read; (read = script.readLine(Patience));) {
        if (*read == line) {
            return true;
        }
    }
    return false;
}

// The stage chooses a slow or quick build and what the test waits for before it signals; the
// target chooses which process gets the signal.
enum class Stage { Building, Running };
enum class Target { Script, Window, Sandbox };

struct StopRow {
    std::string name;
    Stage stage;
    Target target;
    int signal;
    std::optional<int> exitCode; // nothing: ended by the signal
    std::string errorOutput;
};

class TrySandboxStopped : public testing::TestWithParam<StopRow> {};

// Finds the window by the file it writes and the sandbox by its name among the script's
// descendants. Returns 0 when there is none, which the caller must not pass to kill: 0 would
// signal the test's own process group.
pid_t TargetOf(const StopRow& row, const ChildProcess& script, const ScriptTree& tree,
               const std::vector<pid_t>& started) {
    switch (row.target) {
    case Target::Script:
        return script.pid();
    case Target::Window:
        return tree.awaitPid("window.pid").value_or(0);
    case Target::Sandbox:
        for (const pid_t pid : started) {
            if (NameOf(pid) == "zibsms-sandbox") {
                return pid;
            }
        }
    }
    return 0;
}

// Brings the script to the wanted stage, records the processes below it, signals one of them or
// the script, and then expects the script, all recorded processes and the port to be released. The
// reaper is declared last of the helpers, so it is destroyed first and kills leftovers before the
// tree they may write to is removed.
TEST_P(TrySandboxStopped, LeavesNothingBehind) {
    const StopRow& row = GetParam();
    const ScriptTree tree;
    const int port = FreePort();
    ChildProcess script(tree.command(row.stage == Stage::Building ? "slow" : "quick", port));
    if (row.stage == Stage::Building) {
        // This file shows that the build is under way, so the signal arrives in the middle of it.
        ASSERT_TRUE(tree.awaitPid("compiler.pid")) << script.errorOutput();
    } else {
        ASSERT_TRUE(AwaitWindowLine(script)) << script.errorOutput();
        // The script's line alone does not prove that the window has written its file yet, so both
        // are awaited.
        ASSERT_TRUE(tree.awaitPid("window.pid"));
    }
    // Taken before the signal: once a parent dies its children move elsewhere, and a walk from the
    // script would no longer reach them.
    const std::vector<pid_t> started = Descendants(script.pid());
    ASSERT_FALSE(started.empty());
    // Must be in place before the signal, so that orphans are handed to this process and reaped
    // here.
    const OrphanReaper orphans(started);
    const pid_t target = TargetOf(row, script, tree, started);
    ASSERT_GT(target, 1);

    ASSERT_EQ(::kill(target, row.signal), 0);
    EXPECT_EQ(script.exitCode(Patience), row.exitCode);
    EXPECT_EQ(script.errorOutput(), row.errorOutput);
    for (const pid_t pid : started) {
        EXPECT_TRUE(EndsWithin(pid, Patience)) << NameOf(pid) << ", process " << pid;
    }
    // Also catches a listener that the list of recorded processes missed.
    EXPECT_TRUE(RefusesConnections(port));
}

// The empty error output is part of the expectation: an interrupted build ends without a message.
StopRow DuringTheBuild(std::string name, int signal, int exitCode) {
    return {std::move(name), Stage::Building, Target::Script, signal, exitCode, ""};
}

StopRow WhileRunning(std::string name, int signal, std::optional<int> exitCode) {
    return {std::move(name), Stage::Running, Target::Script, signal, exitCode, ""};
}

// A shell reports a death by signal as 128 plus its number: SIGTERM gives 128 + 15 = 143, SIGINT
// 130 and SIGHUP 129. SIGKILL cannot be caught, so the script has no exit code and no chance to
// clean up, yet its descendants must still end. In the last two rows the script itself is not
// signalled but must notice that the window or the sandbox has ended.
INSTANTIATE_TEST_SUITE_P(
    Table, TrySandboxStopped,
    testing::Values(DuringTheBuild("TerminatedDuringTheBuild", SIGTERM, 143),
                    DuringTheBuild("InterruptedDuringTheBuild", SIGINT, 130),
                    DuringTheBuild("HungUpDuringTheBuild", SIGHUP, 129),
                    WhileRunning("TerminatedWhileRunning", SIGTERM, 143),
                    WhileRunning("InterruptedWhileRunning", SIGINT, 130),
                    WhileRunning("HungUpWhileRunning", SIGHUP, 129),
                    WhileRunning("KilledWhileRunning", SIGKILL, std::nullopt),
                    StopRow{"WindowClosed", Stage::Running, Target::Window, SIGTERM, 143, ""},
                    StopRow{"SandboxStopped", Stage::Running, Target::Sandbox, SIGTERM, 143,
                            "try-sandbox: the sandbox has stopped, so the window is closed too\n"}),
    testsupport::CaseName{});

// A holder whose queue of connections waiting to be accepted is full, so that a further
// connection is neither accepted nor refused: its attempts go unanswered.
class FullQueue : public sandboxtest::Listener {
public:
    FullQueue() : Listener({}, 0) {
        constexpr int MostFillers = 16;
        constexpr int FillerPatienceMs = 500;
        // Adds connections until one goes unanswered. Those that fit in the queue complete at once
        // without being accepted, so normally only the last one costs the full 500 ms.
        for (int i = 0; i < MostFillers; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers_.push_back(fd);
            const sockaddr_in address = sandboxtest::LoopbackAddress(port());
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            pollfd polled{fd, POLLOUT, 0};
            // Zero means the wait ran out with the connection still pending, which shows that the
            // queue is full. An answered attempt makes poll return 1 and the loop goes on.
            if (::poll(&polled, 1, FillerPatienceMs) == 0) {
                return;
            }
        }
        throw std::runtime_error("the listen queue did not fill");
    }
    ~FullQueue() override {
        for (const int fd : fillers_) {
            ::close(fd);
        }
    }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

private:
    // Kept open for the life of the holder, so the queue stays full while the script looks at the
    // port.
    std::vector<int> fillers_;
};

class TrySandboxOnATakenPort : public testing::TestWithParam<sandboxtest::TakenPortRow> {};

// The listener belongs to this test process, so the message must carry the test's own name and ID.
// The holder is created first and thus outlives the script.
TEST_P(TrySandboxOnATakenPort, NamesTheHolderAndBuildsNothing) {
    const std::unique_ptr<sandboxtest::PortHolder> holder = GetParam().hold();
    const ScriptTree tree;
    ChildProcess script(tree.command("quick", holder->port()));
    EXPECT_EQ(script.exitCode(Patience), 1);
    EXPECT_EQ(script.errorOutput(), "try-sandbox: 127.0.0.1:" + std::to_string(holder->port()) +
                                        " is already in use, by " + NameOf(::getpid()) +
                                        ", process " + std::to_string(::getpid()) +
                                        "; stop it first\n");
    EXPECT_FALSE(fs::exists(tree.root() / "build"));
}

// A probe that merely connects would succeed on the first holder, though nothing accepts, and
// would hang on the second; the script must name the holder in both cases, within Patience.
INSTANTIATE_TEST_SUITE_P(
    Table, TrySandboxOnATakenPort,
    testing::Values(sandboxtest::TakenPortRow{"ListenerThatNeverAccepts",
                                              sandboxtest::Hold<sandboxtest::Listener>()},
                    sandboxtest::TakenPortRow{"ListenerWithAFullQueue",
                                              sandboxtest::Hold<FullQueue>()}),
    testsupport::CaseName{});

struct RefusalRow {
    std::string name;
    std::vector<std::string> session; // the graphical session's variables
    std::vector<std::string> arguments;
    int exitCode;
    std::string errorOutput;
};

// Covers refusals that depend only on the arguments and the session, so no port is held.
class TrySandboxRefuses : public testing::TestWithParam<RefusalRow> {};

TEST_P(TrySandboxRefuses, SaysWhyAndBuildsNothing) {
    const ScriptTree tree;
    ChildProcess script(tree.command("quick", GetParam().session, GetParam().arguments));
    EXPECT_EQ(script.exitCode(Patience), GetParam().exitCode);
    EXPECT_EQ(script.errorOutput(), GetParam().errorOutput);
    EXPECT_FALSE(fs::exists(tree.root() / "build"));
}

// Compared with the whole error output, so a change of wording in the script must be repeated
// here.
const std::string Usage = "usage: tools/try-sandbox [PORT]  (1 to 65535, default 8808)\n";
const std::string NoSession = "try-sandbox: the window needs a graphical session, and neither "
                              "DISPLAY nor WAYLAND_DISPLAY is set; run it from a desktop session\n";
// Gives the port rows a valid session, so that the port argument is the only reason left to
// refuse.
const std::vector<std::string> X11{"DISPLAY=" + StandInDisplay};

// Misuse exits with 2 and a missing session with 1. Ports 0 and 65536 lie just outside the range.
// A DISPLAY that is set but empty counts as none. The last row has both faults at once and expects
// the usage text, which fixes the order of the checks: arguments first, then session.
INSTANTIATE_TEST_SUITE_P(Table, TrySandboxRefuses,
                         testing::Values(RefusalRow{"EmptyPort", X11, {""}, 2, Usage},
                                         RefusalRow{"PortZero", X11, {"0"}, 2, Usage},
                                         RefusalRow{"PortPastTheLast", X11, {"65536"}, 2, Usage},
                                         RefusalRow{"TwoPorts", X11, {"8808", "8809"}, 2, Usage},
                                         RefusalRow{"NoGraphicalSession", {}, {}, 1, NoSession},
                                         RefusalRow{"EmptyDisplay", {"DISPLAY="}, {}, 1, NoSession},
                                         RefusalRow{"UsageBeforeTheSession", {}, {""}, 2, Usage}),
                         testsupport::CaseName{});

} // namespace
