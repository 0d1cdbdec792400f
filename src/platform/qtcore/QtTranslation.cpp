/*
 * Loads the program's catalogue from the first folder holding it, and Qt's from Qt's translations
 * folder, installing each one that loaded. Only when the program's catalogue loads does this
 * object answer the UiText hook: the static translate() finds it through an atomic pointer, and
 * translated() caches each answer so the pointer it returns stays valid.
 */
#include "platform/qtcore/QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <atomic>

#include "platform/UiText.h"

namespace vx {

namespace {
// The object the translate hook reaches, or null when none is installed.
std::atomic<QtTranslation*> installed{nullptr};
}  // namespace

QtTranslation::QtTranslation(const QString& catalogue, const QString& language, const QStringList& folders)
{
    const QString programName = catalogue + QLatin1Char('_') + language + QStringLiteral(".qm");
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(programName);
        // A folder without the file is passed over; the first one that loads is used.
        if (QFile::exists(path) && m_program.load(path)) {
            m_programFile = path;
            break;
        }
    }
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (m_qt.load(QStringLiteral("qtbase_") + language, qtFolder))
        m_qtFile = m_qt.filePath();
    if (!m_qtFile.isEmpty())
        QCoreApplication::installTranslator(&m_qt);
    if (!m_programFile.isEmpty()) {
        QCoreApplication::installTranslator(&m_program);
        installed.store(this);
        SetTranslateHook(&QtTranslation::translate);
    }
}

QtTranslation::~QtTranslation()
{
    QtTranslation* self = this;
    // Clears the hook only while this object is still the installed one, so another object's hook
    // is left alone.
    if (installed.compare_exchange_strong(self, nullptr))
        SetTranslateHook(nullptr);
    QCoreApplication::removeTranslator(&m_program);
    QCoreApplication::removeTranslator(&m_qt);
}

const char* QtTranslation::translate(const char* context, const char* source, const char* comment)
{
    QtTranslation* current = installed.load();
    return current ? current->translated(context, source, comment) : source;
}

const char* QtTranslation::translated(const char* context, const char* source, const char* comment)
{
    const std::lock_guard<std::mutex> lock(m_guard);
    // Keyed by the pointers themselves: two copies of one text at different addresses get separate
    // entries.
    const Key key{context, source, comment};
    auto found = m_texts.find(key);
    if (found == m_texts.end()) {
        const QString text = m_program.translate(context, source, comment);
        // A text the catalogue does not have stays as written.
        found = m_texts.emplace(key, text.isNull() ? std::string(source) : text.toStdString()).first;
    }
    return found->second.c_str();
}

}  // namespace vx
