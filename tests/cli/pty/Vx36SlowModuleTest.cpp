// vx36 against a slow module on a slow line, in real time over a pseudo-terminal: one smoke test
// that the real serial path keeps the waits worked out in virtual time. A module at 300 bit/s,
// whose end-of-frame silence alone takes 117 ms, answering 450 ms late, is read at the first attempt
// with the default waits. The waits themselves, for every rate and answer time, are tested in virtual
// time: tests/core/AnswerTimeSweepTest.cpp (read all, watch and apply, answers 0 to 1000 ms late at
// 300 to 38400 bit/s), tests/core/TransactionEngineTest.cpp (Timeouts: a reply ending just before
// the time-out is taken at the first attempt) and tests/scan/ModuleScanTest.cpp (the scan finds a
// module at each rate, 300 bit/s included).

#include <gtest/gtest.h>

#include "cli/pty/Vx36Process.h"
#include "sim/pty/SimProcess.h"

namespace vx {
namespace {

using sim::test::SimProcess;
using test::Vx36Process;

constexpr int kSlowDeadlineMs = 30000;

class Vx36SlowModule : public ::testing::Test {
protected:
    void start(std::vector<std::string> simArgs)
    {
        simArgs.insert(simArgs.begin(), "--steady");
        sim = std::make_unique<SimProcess>(simArgs, kSlowDeadlineMs);
        ASSERT_TRUE(sim->started()) << sim->error();
        pty = sim->firstLine();
        ASSERT_FALSE(pty.empty()) << "vx36-sim printed no terminal path";
    }

    int vx36(std::vector<std::string> args)
    {
        Vx36Process process(args);
        EXPECT_TRUE(process.started()) << process.error();
        const int status = process.finish(kSlowDeadlineMs);
        out = process.out();
        err = process.err();
        return status;
    }

    std::unique_ptr<SimProcess> sim;
    std::string pty;
    std::string out;
    std::string err;
};

TEST_F(Vx36SlowModule, AModuleAt300BitPerSecondAnswering450MsLateIsReadAtTheFirstAttempt)
{
    start({"--baud", "300", "--delay", "450"});
    EXPECT_EQ(vx36({"read", "baud", "--retries", "0", "--port", pty, "--baud", "300"}), 0) << out << err;
    EXPECT_NE(out.find("300"), std::string::npos) << out;
    EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace vx
