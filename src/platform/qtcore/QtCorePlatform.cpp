#include "platform/qtcore/QtCorePlatform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <memory>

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

std::unique_ptr<QSettings> OpenSettings(const std::string& app)
{
    const QString name = QString::fromStdString(app);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, name, name);
}
}  // namespace

std::string QtSettingsStore::read(const std::string& app, const std::string& section, const std::string& key,
                                  const std::string& defaultValue)
{
    const auto settings = OpenSettings(app);
    const QVariant value = settings->value(SettingsPath(section, key));
    if (!value.isValid())
        return defaultValue;
    return value.toString().toStdString();
}

void QtSettingsStore::write(const std::string& app, const std::string& section, const std::string& key,
                            const std::string& value)
{
    const auto settings = OpenSettings(app);
    settings->setValue(SettingsPath(section, key), QString::fromStdString(value));
    settings->sync();
}

std::vector<std::string> QtSettingsStore::keys(const std::string& app, const std::string& section)
{
    const auto settings = OpenSettings(app);
    settings->beginGroup(QString::fromStdString(section));
    std::vector<std::string> result;
    for (const QString& key : settings->childKeys())
        result.push_back(key.toStdString());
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
