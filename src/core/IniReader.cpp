/*
 * Splits INI text into classified lines and detects repeated keys. IniReader::next keeps its own
 * line counter across calls, so line numbers stay true to the source even when lines are skipped;
 * IniKeys remembers the first line of each key until it is cleared.
 */
#include "core/IniReader.h"

#include "codec/Text.h"

namespace vx {

bool IniReader::next(IniLine& line)
{
    std::string raw;
    while (std::getline(m_lines, raw)) {
        ++m_number;
        // An editor may put a byte-order mark before the first line.
        if (m_number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
            raw.erase(0, 3);
        // Trimming happens after the mark is removed, so a marked first line still trims and is
        // classified correctly.
        const std::string text = Trim(raw);
        if (text.empty() || text[0] == ';' || text[0] == '#')
            continue;
        line = IniLine{};
        line.number = m_number;
        if (text.front() == '[') {
            // "[]" is a section with an empty name; a lone "[" is unclosed.
            line.kind = text.back() == ']' ? IniLine::Kind::Section : IniLine::Kind::UnclosedSection;
            if (line.kind == IniLine::Kind::Section)
                line.name = Trim(text.substr(1, text.size() - 2));
            return true;
        }
        // Only the first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            line.kind = IniLine::Kind::NoEquals;
            return true;
        }
        line.kind = IniLine::Kind::Key;
        line.key = Trim(text.substr(0, equals));
        line.value = Trim(text.substr(equals + 1));
        return true;
    }
    return false;
}

std::optional<int> IniKeys::earlier(const std::string& key, int line)
{
    // emplace leaves an existing entry untouched, so a key keeps its first line however often it
    // repeats.
    const auto [at, first] = m_lines.emplace(key, line);
    if (first)
        return std::nullopt;
    return at->second;
}

}  // namespace vx
