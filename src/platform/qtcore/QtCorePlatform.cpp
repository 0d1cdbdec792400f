#include "platform/qtcore/QtCorePlatform.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace vx {

QtTickClock::QtTickClock() : m_origin(0)
{
    m_elapsed.start();
}

std::uint32_t QtTickClock::GetTickCount()
{
    return m_origin + static_cast<std::uint32_t>(m_elapsed.elapsed());
}

void QtEventPump::DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
QString SettingsPath(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
bool IsRegularOrAbsent(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return true;  // absent (or unreachable): QSettings reads nothing from it
    return S_ISREG(info.st_mode);
}

// The folder QSettings keeps a scope's files in ("~/.config", "/etc/xdg"), as it would compute it
// (QSettings::setPath included): learnt from the file name of an application that has no files,
// so that nothing is read that could block.
QString SettingsFolder(QSettings::Scope scope)
{
    const QString probe = QStringLiteral("vx36-settings-folder-probe");
    const QString file = QSettings(QSettings::NativeFormat, scope, probe, probe).fileName();
    return QFileInfo(QFileInfo(file).path()).path();
}
#endif

// Which files of the settings are safe to read. QSettings reads every file of an application when
// it is made (the user's, the organisation's beside it, the system's): a pipe there would block
// the program before any window appears, and a device would be read from.
struct SettingsFiles {
    QString userFile;
    bool userFileUsable = true;
    QStringList skipped;  // files that are not regular files
};

SettingsFiles CheckSettingsFiles(const QString& name)
{
    SettingsFiles files;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString userFolder = SettingsFolder(QSettings::UserScope);
    files.userFile = userFolder + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".conf");
    if (!IsRegularOrAbsent(files.userFile)) {
        files.userFileUsable = false;
        files.skipped << files.userFile;
        return files;
    }
    QStringList folders = {userFolder, SettingsFolder(QSettings::SystemScope)};
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders) {
        for (const QString& file : {folder + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".conf"),
                                    folder + QLatin1Char('/') + name + QStringLiteral(".conf")}) {
            if (file != files.userFile && !IsRegularOrAbsent(file) && !files.skipped.contains(file))
                files.skipped << file;
        }
    }
#else
    Q_UNUSED(name);
#endif
    return files;
}

void SayOnce(const QString& path, const char* consequence)
{
    static QSet<QString> said;
    if (said.contains(path))
        return;
    said.insert(path);
    std::fprintf(stderr, "%s: the settings file %s is not a regular file (a pipe, a device or a folder): %s\n",
                 qPrintable(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("vx36-console")
                                                                         : QCoreApplication::applicationName()),
                 qPrintable(path), consequence);
}

// The application's settings, or none when its own file is no regular file (then it is treated as
// absent: nothing is read, and nothing is written over it).
std::unique_ptr<QSettings> OpenSettings(const std::string& app)
{
    const QString name = QString::fromStdString(app);
    const SettingsFiles files = CheckSettingsFiles(name);
    if (!files.userFileUsable) {
        SayOnce(files.userFile, "it is ignored, and the port and rate chosen are not saved");
        return nullptr;
    }
    if (!files.skipped.isEmpty()) {
        for (const QString& file : files.skipped)
            SayOnce(file, "it is ignored");
        // The user's own file alone, without the ones beside it.
        return std::make_unique<QSettings>(files.userFile, QSettings::IniFormat);
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
}
}  // namespace

std::string QtSettingsStore::read(const std::string& app, const std::string& section, const std::string& key,
                                  const std::string& defaultValue)
{
    const auto settings = OpenSettings(app);
    if (!settings)
        return defaultValue;
    const QVariant value = settings->value(SettingsPath(section, key));
    if (!value.isValid())
        return defaultValue;
    return value.toString().toStdString();
}

void QtSettingsStore::write(const std::string& app, const std::string& section, const std::string& key,
                            const std::string& value)
{
    const auto settings = OpenSettings(app);
    if (!settings)
        return;
    settings->setValue(SettingsPath(section, key), QString::fromStdString(value));
    settings->sync();
}

std::vector<std::string> QtSettingsStore::keys(const std::string& app, const std::string& section)
{
    const auto settings = OpenSettings(app);
    std::vector<std::string> result;
    if (!settings)
        return result;
    settings->beginGroup(QString::fromStdString(section));
    for (const QString& key : settings->childKeys())
        result.push_back(key.toStdString());
    return result;
}

std::vector<std::pair<std::string, std::string>> QtSettingsStore::entries(const std::string& app, const std::string& section)
{
    // One QSettings for the whole section: each one made reads every file of the application.
    const auto settings = OpenSettings(app);
    std::vector<std::pair<std::string, std::string>> result;
    if (!settings)
        return result;
    settings->beginGroup(QString::fromStdString(section));
    for (const QString& key : settings->childKeys())
        result.emplace_back(key.toStdString(), settings->value(key).toString().toStdString());
    return result;
}

std::string ApplicationName()
{
    const QString path = QCoreApplication::applicationFilePath();
    QString name = QFileInfo(path).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("vx36-console");
    return name.toStdString();
}

}  // namespace vx
