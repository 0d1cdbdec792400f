#pragma once
// The window's language as the user chose it in the window, kept in the settings for the next start:
// section "Window", key "Language", "zh" or "en"; no value (or any other) leaves the choice to the
// system's language.

#include <optional>
#include <string_view>

namespace vx {

enum class Language { Chinese, English };

constexpr const char* kLanguageSection = "Window";
constexpr const char* kLanguageKey = "Language";

// "zh", "en": the codes of the setting and of the --lang option.
constexpr const char* LanguageCode(Language language) { return language == Language::English ? "en" : "zh"; }

inline std::optional<Language> LanguageOfCode(std::string_view code)
{
    if (code == "zh")
        return Language::Chinese;
    if (code == "en")
        return Language::English;
    return std::nullopt;
}

}  // namespace vx
