#pragma once
// The INI files the console reads (a profile, serve's configuration), line by line: blank lines and
// comments (';' or '#' first) are passed over, a byte-order mark before the first line is dropped,
// and every other line is a section header or KEY = VALUE, trimmed, with its number for messages.
// What a line means, and what is said of a wrong one, is the caller's.

#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace vx {

struct IniLine {
    enum class Kind {
        Section,          // [name]: `name` as written between the brackets, trimmed
        UnclosedSection,  // a line that begins with '[' and does not end with ']'
        Key,              // key = value: both trimmed, as written
        NoEquals,         // any other line
    };
    Kind kind = Kind::NoEquals;
    int number = 0;  // from 1
    std::string name;
    std::string key;
    std::string value;
};

class IniReader {
public:
    explicit IniReader(const std::string& text) : m_lines(text) {}
    // The next line that is no blank or comment; false at the end of the text.
    bool next(IniLine& line);

private:
    std::istringstream m_lines;
    int m_number = 0;
};

// The keys given so far, and on which line each first: a key given again is given twice.
class IniKeys {
public:
    // The line `key` was first given on when it was given before; none (and `key` noted on `line`)
    // when this is its first time.
    std::optional<int> earlier(const std::string& key, int line);
    void clear() { m_lines.clear(); }

private:
    std::map<std::string, int> m_lines;
};

}  // namespace vx
