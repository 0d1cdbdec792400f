#pragma once
// The session's language on Qt: the program's catalogue (<catalogue>_<language>.qm, from the first
// folder that has it) and Qt's own (qtbase_<language>.qm, so that the buttons of Qt's dialogs speak
// the same language), installed in the application; the program's catalogue also answers every
// UiText (platform/UiText.h). One at a time: when it goes, its translators leave with it and every
// text is its source again.

#include <QString>
#include <QStringList>
#include <QTranslator>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

namespace vx {

class QtTranslation {
public:
    // `language` as the catalogues name it: "en", "zh_CN". Needs the application object.
    QtTranslation(const QString& catalogue, const QString& language, const QStringList& folders);
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    // The files loaded; empty where none was found.
    QString programFile() const { return m_programFile; }
    QString qtFile() const { return m_qtFile; }

private:
    static const char* translate(const char* context, const char* source, const char* comment);
    const char* translated(const char* context, const char* source, const char* comment);

    using Key = std::tuple<const char*, const char*, const char*>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            const std::hash<const char*> hash;
            return (hash(std::get<0>(key)) * 31 + hash(std::get<1>(key))) * 31 + hash(std::get<2>(key));
        }
    };

    QTranslator m_program;
    QTranslator m_qt;
    QString m_programFile;
    QString m_qtFile;
    // Each text's translation in UTF-8, by where its context, source and comment are: entries
    // never move, so what translate() gave stays valid while this object lives.
    std::mutex m_guard;
    std::unordered_map<Key, std::string, KeyHash> m_texts;
};

}  // namespace vx
