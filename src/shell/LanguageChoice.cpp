/*
 * Picks the session's language, the most explicit source first, then loads the console's and Qt's
 * catalogues for it from the program's folders. It warns on stderr when a catalogue that matters
 * is missing, and may switch the application font for Qt's dialogs.
 */
#include "shell/LanguageChoice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

#include "platform/qt/WindowFont.h"

namespace vx {

namespace {
constexpr const char* kCatalogue = "vx36";
}  // namespace

Language ChooseLanguage(std::optional<Language> option, std::optional<Language> saved,
                        const QStringList& systemLanguages)
{
    if (option)
        return *option;
    if (saved)
        return *saved;
    // The first entry that is en or zh wins: for "de", "en" the de is skipped and English results,
    // while "C" matches neither.
    for (const QString& name : systemLanguages) {
        // "en-US", "en_GB", "zh-Hans-CN": the language is what comes before the first separator.
        const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (language == QLatin1String("en"))
            return Language::English;
        if (language == QLatin1String("zh"))
            return Language::Chinese;
    }
    // Reached when no entry is en or zh, including an empty list.
    return Language::Chinese;
}

QStringList SystemLanguages() { return QLocale::system().uiLanguages(); }

QStringList CatalogueFolders()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir + QStringLiteral("/../share/vx36-console/translations"), dir + QStringLiteral("/translations")};
}

std::unique_ptr<QtTranslation> InstallLanguage(Language language, const QStringList& folders)
{
    const bool english = language == Language::English;
    auto translation = std::make_unique<QtTranslation>(QString::fromLatin1(kCatalogue),
                                                       english ? QStringLiteral("en") : QStringLiteral("zh_CN"), folders);
    // Each language reports only the missing file that changes what the user sees: English needs
    // the console's catalogue, Chinese only Qt's.
    if (english && translation->programFile().isEmpty())
        std::fprintf(stderr, "vx36-console: the English texts (%s_en.qm) are not in %s; the window stays in Chinese\n",
                     kCatalogue, qPrintable(folders.join(QStringLiteral(", "))));
    if (!english && translation->qtFile().isEmpty())
        std::fprintf(stderr, "vx36-console: Qt's Chinese translations (qt6-translations-l10n) are not installed: "
                             "Qt's dialogs speak English\n");
    return translation;
}

void UseWindowFontForQtDialogs()
{
    // Left alone unless LatinFirstWindowFont says so; the new font keeps the current point size.
    if (LatinFirstWindowFont())
        QApplication::setFont(WindowFont(QApplication::font().pointSizeF()));
}

}  // namespace vx
