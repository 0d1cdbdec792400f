// The console's options where no window system can be reached: they are read before anything asks
// for a display.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace vx {
namespace {

struct ConsoleRun {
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
    run.err = "VX36_CONSOLE_PATH was not given to this test: tests/CMakeLists.txt passes the built console";
#endif
    return run;
}

TEST(Options, HelpAndVersionNeedNoDisplay)
{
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
    const ConsoleRun run = RunConsoleWithoutDisplay({QStringLiteral("--lang"), QStringLiteral("fr")});
    EXPECT_TRUE(run.normalExit) << run.err;
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("unknown language 'fr' for --lang (zh or en)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'vx36-console --help'."), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vx
