// Reading the port list from the console's settings with many [Ports] entries, in real time:
//   - the port map read through the store the programs use (the section at once), next to the
//     same store read key by key as before (one QSettings, and so one reading of the file, per
//     key), at 500, 2 000 and 5 000 entries (the per-key read at 5 000 only when asked with
//     --slow: it grows with the square of the count, and takes a minute or more);
//   - `vx36 ports` as a process with 5 000 entries, start to end;
//   - the map with one entry of 10 MB.
// Every path named is missing, so that nothing is opened: the figures are the reading's own.

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/pty/Vx36Process.h"
#include "platform/qtcore/QtCorePlatform.h"
#include "port/serial/PortMap.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::string kApp = "vx36-console";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The store as it was read before: keys, then one read (one QSettings) per key.
class KeyByKeyStore : public vx::SettingsStore {
public:
    std::string read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override
    {
        return m_store.read(app, section, key, defaultValue);
    }
    void write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override
    {
        m_store.write(app, section, key, value);
    }
    std::vector<std::string> keys(const std::string& app, const std::string& section) override
    {
        return m_store.keys(app, section);
    }

private:
    vx::QtSettingsStore m_store;
};

void WriteSettings(const QString& home, int entries, std::size_t hugeBytes = 0)
{
    const std::string folder = home.toStdString() + "/" + kApp;
    QDir().mkpath(QString::fromStdString(folder));
    std::ofstream file(folder + "/" + kApp + ".conf", std::ios::trunc);
    file << "[Ports]\n";
    for (int com = 1; com <= entries; ++com)
        file << "COM" << com << "=/dev/vx36-bench-missing-" << com << "\n";
    if (hugeBytes > 0)
        file << "COM" << entries + 1 << "=/dev/" << std::string(hugeBytes, 'x') << "\n";
}

double TimeMap(vx::SettingsStore& store, std::size_t& found)
{
    const auto start = Clock::now();
    const vx::PortMap map(store, kApp);
    const double ms = Ms(Clock::now() - start);
    found = map.entries().size();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool slow = argc > 1 && std::string(argv[1]) == "--slow";
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);

    std::printf("%-10s %16s %16s\n", "entries", "at once (ms)", "key by key (ms)");
    for (const int entries : {500, 2000, 5000}) {
        WriteSettings(home.path(), entries);
        vx::QtSettingsStore store;
        std::size_t found = 0;
        const double atOnce = TimeMap(store, found);
        std::string before = "(not run)";
        if (entries <= 2000 || slow) {
            KeyByKeyStore keyByKey;
            std::size_t foundBefore = 0;
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", TimeMap(keyByKey, foundBefore));
            before = text;
            if (foundBefore != found)
                std::printf("  the two reads disagree: %zu and %zu entries\n", found, foundBefore);
        }
        std::printf("%-10d %16.1f %16s   (%zu entries found)\n", entries, atOnce, before.c_str(), found);
    }

    WriteSettings(home.path(), 5000);
    const auto start = Clock::now();
    vx::test::Vx36Process ports({"ports"});
    if (!ports.started()) {
        std::fprintf(stderr, "vx36 cannot be started: %s\n", ports.error().c_str());
        return 1;
    }
    const int status = ports.finish(120000);
    const double portsMs = Ms(Clock::now() - start);
    std::size_t lines = 0;
    for (const char c : ports.out())
        lines += c == '\n' ? 1 : 0;
    std::printf("vx36 ports, 5000 entries: %.0f ms, exit %d, %zu lines\n", portsMs, status, lines);

    WriteSettings(home.path(), 1, 10 * 1024 * 1024);
    vx::QtSettingsStore store;
    std::size_t found = 0;
    const double hugeMs = TimeMap(store, found);
    std::printf("one entry of 10 MB beside one of a path: %.1f ms (%zu entry in the map)\n", hugeMs, found);
    return 0;
}
