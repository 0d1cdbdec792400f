// vx36 against a slow module and a slow line, in real time over a pseudo-terminal: a module that
// answers 150 or 450 ms late reads right with no option given, and a module at 300 bit/s, whose
// end-of-frame silence alone takes 117 ms, answers every request and is found by the scan.

#include <gtest/gtest.h>

#include "cli/pty/Vx36Process.h"
#include "sim/pty/SimProcess.h"

namespace vx {
namespace {

using sim::test::SimProcess;
using test::Vx36Process;

constexpr int kDeadlineMs = 30000;

class Vx36SlowModule : public ::testing::Test {
protected:
    void start(std::vector<std::string> simArgs)
    {
        simArgs.insert(simArgs.begin(), "--steady");
        sim = std::make_unique<SimProcess>(simArgs, kDeadlineMs);
        ASSERT_TRUE(sim->started()) << sim->error();
        pty = sim->firstLine();
        ASSERT_FALSE(pty.empty()) << "vx36-sim printed no terminal path";
    }

    int vx36(std::vector<std::string> args)
    {
        Vx36Process process(args);
        EXPECT_TRUE(process.started()) << process.error();
        const int status = process.finish(kDeadlineMs);
        out = process.out();
        err = process.err();
        return status;
    }

    std::unique_ptr<SimProcess> sim;
    std::string pty;
    std::string out;
    std::string err;
};

class LateAnswers : public Vx36SlowModule, public ::testing::WithParamInterface<const char*> {};

TEST_P(LateAnswers, ReadRightWithDefaultOptions)
{
    start({"--delay", GetParam()});
    ASSERT_EQ(vx36({"read", "all", "--json", "--port", pty, "--baud", "9600"}), 0) << err;
    EXPECT_EQ(out.rfind("{\"address\":1,\"baud\":9600,\"baud_code\":5,\"module_temperature\":31.2,\"channels\":["
                        "{\"channel\":1,\"temperature\":23.1,\"open\":false,\"offset\":0.0,\"type\":\"PT100\"},",
                        0),
              0u)
        << out;
    EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(Delay, LateAnswers, ::testing::Values("150", "450"));

TEST_F(Vx36SlowModule, At300BitPerSecondEveryRequestIsAnsweredAtTheFirstAttempt)
{
    start({"--baud", "300"});
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        if (vx36({"read", "baud", "--retries", "0", "--port", pty, "--baud", "300"}) == 0)
            ++answered;
        else
            ADD_FAILURE() << "read " << i << ": " << err;
    }
    EXPECT_EQ(answered, 10);
}

TEST_F(Vx36SlowModule, ScanFindsAModuleAt300BitPerSecond)
{
    start({"--baud", "300"});
    ASSERT_EQ(vx36({"scan", "--ports", pty, "--json"}), 0) << out << err;
    EXPECT_NE(out.find("\"rate\":300"), std::string::npos) << out;
}

}  // namespace
}  // namespace vx
