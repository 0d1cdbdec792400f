/*
 * Builds the language submenu of the log pane's menu: three checkable choices in one QActionGroup,
 * with the saved setting deciding which starts checked. Choosing one writes its code to the
 * settings only when it differs from what is stored, then passes the next-start notice to `tell`.
 * The window's language itself is not changed here; the stored code is read at the next start.
 */
#include "console/window/LanguageMenu.h"

#include <QAction>
#include <QActionGroup>

#include "console/window/LanguageSetting.h"
#include "console/Texts.h"

namespace vx {

QMenu* AddLanguageMenu(QMenu& menu, SettingsStore& settings, const std::string& appName,
                       std::function<void(const std::string&)> tell)
{
    QMenu* languages = menu.addMenu(QString::fromUtf8(text::kMenuLanguage));
    languages->setObjectName(QStringLiteral("languageMenu"));
    // The group is owned by the submenu, so it and its actions go when the menu goes.
    auto* group = new QActionGroup(languages);
    const std::string saved = settings.read(appName, kLanguageSection, kLanguageKey, "");
    // Each choice with the setting's value: none for the system's language.
    const std::pair<QString, std::string> choices[] = {
        {QString::fromUtf8(text::kMenuLanguageSystem), ""},
        {QString::fromUtf8(text::kLanguageNameChinese), LanguageCode(Language::Chinese)},
        {QString::fromUtf8(text::kLanguageNameEnglish), LanguageCode(Language::English)},
    };
    // A saved value that is neither "zh" nor "en" counts as unset, so the system entry is checked.
    // For example, "fr" or "" checks the first entry, and "en" checks English only.
    const bool savedKnown = LanguageOfCode(saved).has_value();
    for (const auto& [caption, code] : choices) {
        QAction* choice = languages->addAction(caption);
        choice->setCheckable(true);
        choice->setChecked(savedKnown ? code == saved : code.empty());
        group->addAction(choice);
        QObject::connect(choice, &QAction::triggered, languages,
                         [&settings, appName, code = code, tell] {
                             // The stored value is read again at click time rather than taken from
                             // `saved`, because it may have changed since the menu was built.
                             // Picking the current choice again writes nothing and says nothing.
                             if (settings.read(appName, kLanguageSection, kLanguageKey, "") == code)
                                 return;
                             settings.write(appName, kLanguageSection, kLanguageKey, code);
                             if (tell)
                                 tell(text::kLanguageAtNextStart);
                         });
    }
    return languages;
}

}  // namespace vx
