// The settings store on QSettings, with settings files that are not regular files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qtcore/QtCorePlatform.h"

namespace vx {
namespace {

constexpr const char* kApp = "vx36-console";

enum class Kind { Regular, Fifo, Folder, Missing };

// Makes `path` a file of the kind; a regular file holds ComPort=3 and a [Ports] entry.
void Make(const QString& path, Kind kind)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Regular: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Config]\nComPort=3\n\n[Ports]\nCOM1=/dev/ttyUSB0\n");
        break;
    }
    case Kind::Fifo:
        ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        break;
    case Kind::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case Kind::Missing:
        break;
    }
}

// Runs `read` and fails, rather than hanging, when it blocks on a pipe: after a bounded wait a
// writer opens every pipe given, which lets a blocked reader go on.
template <typename Read>
auto WithoutBlocking(Read read, const std::vector<QString>& pipes)
{
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading the settings blocked on a pipe";
        for (const QString& pipe : pipes)
            ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK));
    }
    return result.get();
}

TEST(QtSettingsStore, AFileThatIsNotRegularIsTakenAsAbsent)
{
    struct Case {
        const char* what;
        Kind own;     // <user>/vx36-console/vx36-console.conf
        Kind beside;  // <user>/vx36-console.conf, read by QSettings after the own file
        std::string comPort;
        std::vector<std::string> ports;
    };
    const Case cases[] = {
        {"a regular file", Kind::Regular, Kind::Missing, "3", {"COM1"}},
        {"no file", Kind::Missing, Kind::Missing, "0", {}},
        {"a pipe", Kind::Fifo, Kind::Missing, "0", {}},
        {"a folder", Kind::Folder, Kind::Missing, "0", {}},
        {"a pipe beside a regular file", Kind::Regular, Kind::Fifo, "3", {"COM1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir user;
        QTemporaryDir system;
        ASSERT_TRUE(user.isValid() && system.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
        const QString own = user.path() + QStringLiteral("/vx36-console/vx36-console.conf");
        const QString beside = user.path() + QStringLiteral("/vx36-console.conf");
        Make(own, c.own);
        Make(beside, c.beside);

        QtSettingsStore store;
        const std::vector<QString> pipes = {own, beside};
        EXPECT_EQ(WithoutBlocking([&] { return store.read(kApp, "Config", "ComPort", "0"); }, pipes), c.comPort);
        EXPECT_EQ(WithoutBlocking([&] { return store.keys(kApp, "Ports"); }, pipes), c.ports);
        // A write goes to the own file when it is one, and never over something else.
        WithoutBlocking([&] { store.write(kApp, "Config", "Baudrate", "5"); return 0; }, pipes);
        const std::string expected = c.own == Kind::Regular || c.own == Kind::Missing ? "5" : "0";
        EXPECT_EQ(WithoutBlocking([&] { return store.read(kApp, "Config", "Baudrate", "0"); }, pipes), expected);
        struct stat info {};
        if (c.own == Kind::Fifo) {
            ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
        }
    }
}

}  // namespace
}  // namespace vx
