// The console's options where no window system can be reached: they are read before anything asks
// for a display.

#include <gtest/gtest.h>

#include <QProcess>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <string>

namespace vx {
namespace {

// Runs the built console as a child process with no display it can reach, and checks that help,
// version and language options answer and exit before any display is needed. It also checks that a
// running console ignores SIGXFSZ. RunConsoleWithoutDisplay removes DISPLAY and WAYLAND_DISPLAY,
// forces the xcb platform, waits for the console to finish, and gathers its exit status and both
// output streams into a ConsoleRun, which the tests compare. The signal test instead keeps the
// console running under the offscreen platform and reads its /proc status while it runs.
struct ConsoleRun {
    // -1 and false are left in place when the console was killed or its path was not compiled in,
    // so every exit-code check fails in those cases.
    int exitCode = -1;
    bool normalExit = false;
    std::string out;
    std::string err;
};

ConsoleRun RunConsoleWithoutDisplay(const QStringList& arguments)
{
    ConsoleRun run;
#ifdef VX36_CONSOLE_PATH
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // a platform that needs a display
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VX36_CONSOLE_PATH), arguments);
    // Waits at most 20 s. On a timeout the console is killed and reaped, err gives the reason, and
    // exitCode stays -1.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish: " + process.errorString().toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.normalExit = process.exitStatus() == QProcess::NormalExit;
    run.out = process.readAllStandardOutput().toStdString();
    run.err += process.readAllStandardError().toStdString();
#else
    (void)arguments;
    // Without the compile-time path, err carries the reason, and each test that compares exit
    // codes fails and prints it.
    run.err = "VX36_CONSOLE_PATH was not given to this test: tests/CMakeLists.txt passes the built console";
#endif
    return run;
}

TEST(Options, HelpAndVersionNeedNoDisplay)
{
    // Each pair is an option and a text its standard output must contain; the help text, for
    // example, must mention --simulate.
    const std::pair<const char*, const char*> cases[] = {
        {"--help", "--simulate"}, {"-h", "Usage:"}, {"--version", "vx36-console 1.0"}};
    for (const auto& [option, shown] : cases) {
        const ConsoleRun run = RunConsoleWithoutDisplay({QString::fromLatin1(option)});
        EXPECT_TRUE(run.normalExit) << option << ": " << run.err;
        EXPECT_EQ(run.exitCode, 0) << option << ": " << run.err;
        EXPECT_NE(run.out.find(shown), std::string::npos) << option << ": " << run.out << run.err;
    }
}

TEST(Options, TheLanguageOptionIsExplainedAndAnUnknownLanguageRefusedWithoutADisplay)
{
    const ConsoleRun help = RunConsoleWithoutDisplay({QStringLiteral("--help")});
    EXPECT_NE(help.out.find("--lang <zh|en>"), std::string::npos) << help.out << help.err;
    // An unsupported language code is expected to give a normal exit with code 2, and the refusal
    // and a hint on stderr.
    const ConsoleRun run = RunConsoleWithoutDisplay({QStringLiteral("--lang"), QStringLiteral("fr")});
    EXPECT_TRUE(run.normalExit) << run.err;
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("unknown language 'fr' for --lang (zh or en)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'vx36-console --help'."), std::string::npos) << run.err;
}

// A save under a file-size limit (ulimit -f) must fail as any failed save does, not end the console:
// the running console ignores SIGXFSZ (Linux's /proc says which signals a process ignores).
TEST(Options, TheRunningConsoleIgnoresTheFileSizeSignal)
{
#if defined(VX36_CONSOLE_PATH) && defined(__linux__)
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Config and cache directories point into a temporary directory, so the run reads no user
    // settings and leaves nothing behind.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VX36_CONSOLE_PATH), {QStringLiteral("--simulate")});
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    bool ignored = false;
    std::string status;
    // Polls up to 200 times, about 50 ms apart (roughly 10 s in all), and stops once the bit is
    // seen or the console exits.
    for (int i = 0; i < 200 && !ignored && process.state() == QProcess::Running; ++i) {
        QFile file(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (file.open(QIODevice::ReadOnly)) {
            status = file.readAll().toStdString();
            const std::size_t at = status.find("SigIgn:\t");
            if (at != std::string::npos) {
                // SigIgn holds 16 hex digits forming a mask in which bit n-1 stands for signal n;
                // for signal 25 the test reads bit 24.
                const unsigned long long mask = std::stoull(status.substr(at + 8, 16), nullptr, 16);
                ignored = (mask >> (SIGXFSZ - 1)) & 1u;
            }
        }
        // A 50 ms wait that ends early if the console exits, used as the pause between polls.
        if (!ignored)
            process.waitForFinished(50);
    }
    // The console is killed in either case; the verdict rests only on whether the bit was seen.
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(ignored) << status << process.readAllStandardError().toStdString();
#else
    FAIL() << "needs the console as built (tests/CMakeLists.txt passes it) and Linux's /proc";
#endif
}

}  // namespace
}  // namespace vx
