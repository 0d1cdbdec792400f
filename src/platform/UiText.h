#pragma once
// A text the user sees, held as its source (the window's Chinese text) and given in the session's
// language where it is used. Widget-free code keeps and passes these like C strings; the shell
// installs a translator at start (platform/qtcore/QtTranslation), and until one is installed every
// text is its source, byte for byte.
//
// A texts file declares each text once, marked for Qt's lupdate:
//   inline constexpr char kContext[] = "console";
//   using Text = UiTextIn<kContext>;
//   constexpr Text kSent = QT_TRANSLATE_NOOP("console", "发送: ");
// The context named in the mark must be the file's kContext: lupdate files the translation under the
// one, the translator looks it up under the other.

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>

// Qt's own definitions, parameter names included, so that a Qt header included later redefines them
// identically. The second marks a text whose words are the same as another's in the same file but
// whose translation may differ: the comment tells the two apart.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
#ifndef QT_TRANSLATE_NOOP3
#define QT_TRANSLATE_NOOP3(scope, x, comment) {x, comment}
#endif

namespace vx {

// The text of `source` (a UTF-8 text of `context`, told apart from the same words there by
// `comment`, or nullptr) in the session's language. What it returns stays valid while the
// translator that gave it is installed.
using TranslateHook = const char* (*)(const char* context, const char* source, const char* comment);

namespace detail {
inline std::atomic<TranslateHook> translateHook{nullptr};
inline std::atomic<unsigned> translationGeneration{0};
}  // namespace detail

// Installs the translator (nullptr: every text is its source).
inline void SetTranslateHook(TranslateHook hook)
{
    detail::translateHook.store(hook);
    detail::translationGeneration.fetch_add(1);
}

// Changes with every installed translator: a cache of translated texts built under one generation
// is stale under another.
inline unsigned TranslationGeneration() { return detail::translationGeneration.load(); }

inline const char* Translate(const char* context, const char* source, const char* comment = nullptr)
{
    const TranslateHook hook = detail::translateHook.load();
    return hook ? hook(context, source, comment) : source;
}

// What the function `Make` builds from texts (a window's table of controls), built once under each
// installed translator and kept for the rest of the program, so that a reference stays valid.
template <auto Make>
const auto& MadePerTranslation()
{
    static std::mutex guard;
    static std::map<unsigned, decltype(Make())> made;
    const std::lock_guard<std::mutex> lock(guard);
    auto [at, added] = made.try_emplace(TranslationGeneration());
    if (added)
        at->second = Make();
    return at->second;
}

class UiText {
public:
    constexpr UiText(const char* context, const char* source, const char* comment = nullptr)
        : m_context(context), m_source(source), m_comment(comment)
    {
    }

    constexpr const char* context() const { return m_context; }
    // The text as written in the texts file, whatever the language.
    constexpr const char* source() const { return m_source; }
    constexpr const char* comment() const { return m_comment; }

    const char* c_str() const { return Translate(m_context, m_source, m_comment); }
    operator const char*() const { return c_str(); }
    operator std::string() const { return c_str(); }

    // A range of bytes, so that QByteArrayView (and with it QString::fromUtf8) takes the text as it is.
    const char* data() const { return c_str(); }
    std::size_t size() const { return std::strlen(c_str()); }
    const char* begin() const { return c_str(); }
    const char* end() const
    {
        const char* text = c_str();
        return text + std::strlen(text);
    }

private:
    const char* m_context;
    const char* m_source;
    const char* m_comment;
};

// The texts of one file, all in the translation context `Context`.
template <const char* Context>
class UiTextIn : public UiText {
public:
    constexpr UiTextIn(const char* source) : UiText(Context, source) {}
    constexpr UiTextIn(const char* source, const char* comment) : UiText(Context, source, comment) {}
};

// std::string's own operators are templates, which take no conversions.
inline std::string operator+(const std::string& a, const UiText& b) { return a + b.c_str(); }
inline std::string operator+(std::string&& a, const UiText& b) { return std::move(a.append(b.c_str())); }
inline std::string operator+(const UiText& a, const std::string& b) { return a.c_str() + b; }
inline std::string operator+(const UiText& a, const char* b) { return std::string(a.c_str()) + b; }
inline std::string operator+(const char* a, const UiText& b) { return a + std::string(b.c_str()); }
inline std::string operator+(const UiText& a, const UiText& b) { return std::string(a.c_str()) + b.c_str(); }
inline std::string& operator+=(std::string& a, const UiText& b) { return a.append(b.c_str()); }
inline bool operator==(const UiText& a, const std::string& b) { return b == a.c_str(); }
inline bool operator==(const std::string& a, const UiText& b) { return a == b.c_str(); }
inline bool operator!=(const UiText& a, const std::string& b) { return b != a.c_str(); }
inline bool operator!=(const std::string& a, const UiText& b) { return a != b.c_str(); }
inline std::ostream& operator<<(std::ostream& out, const UiText& text) { return out << text.c_str(); }

}  // namespace vx
