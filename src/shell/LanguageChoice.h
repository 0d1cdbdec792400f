#pragma once
// The language the console speaks in this session, chosen at start: the --lang option, else the
// language chosen in the window (kept in the settings), else the system's. Chinese, the window's
// own language, unless English is asked for or is the first of the system's languages that the
// console has; so a system in Chinese, in C or POSIX, or in a language the console does not have
// gets Chinese.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "console/window/LanguageSetting.h"
#include "platform/qtcore/QtTranslation.h"

namespace vx {

// `systemLanguages` as QLocale::uiLanguages() gives them, the most wanted first ("en-US", "en";
// "C"; "de", "en" for LANGUAGE=de:en).
Language ChooseLanguage(std::optional<Language> option, std::optional<Language> saved,
                        const QStringList& systemLanguages);

// The system's languages for that choice, from the process's locale (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG).
QStringList SystemLanguages();

// Where the console's catalogues are: beside the installed program (../share/vx36-console/translations)
// and in the build tree (translations/ beside the program).
QStringList CatalogueFolders();

// Installs `language` for the texts and Qt's dialogs: the console's catalogue and Qt's own of that
// language (qtbase_zh_CN for Chinese, qtbase_en for English), so that a file dialog in an English
// session says "Cancel", not 取消. Chinese needs no catalogue of the console's. Without the English
// catalogue the window stays in Chinese, and stderr says so.
std::unique_ptr<QtTranslation> InstallLanguage(Language language, const QStringList& folders);

// Translated, Qt's own dialogs (file dialogs, message boxes) draw in the windows' Latin-first face
// too: the application's font becomes it. In Chinese the application's font is left as it is.
void UseWindowFontForQtDialogs();

}  // namespace vx
