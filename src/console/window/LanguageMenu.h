#pragma once
// The window's language setting, an entry of the log pane's menu: 跟随系统 (the system's language),
// 中文 or English, kept for the next start (console/LanguageSetting.h). The window speaks the
// language it started in; a change is said through `tell`, in that language.

#include <QMenu>
#include <functional>
#include <string>

#include "platform/SettingsStore.h"

namespace vx {

// Adds the submenu to `menu`, with the saved choice checked.
QMenu* AddLanguageMenu(QMenu& menu, SettingsStore& settings, const std::string& appName,
                       std::function<void(const std::string&)> tell);

}  // namespace vx
