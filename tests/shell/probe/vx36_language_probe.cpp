// Says which language the console would speak in this process's locale, with no --lang and nothing
// chosen in the window: what the language tests run under LANG=... to see the locale read as the
// console reads it.

#include <cstdio>
#include <optional>

#include "shell/LanguageChoice.h"

int main()
{
    const vx::Language language = vx::ChooseLanguage(std::nullopt, std::nullopt, vx::SystemLanguages());
    std::printf("%s\n", vx::LanguageCode(language));
    return 0;
}
