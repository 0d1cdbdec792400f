// Which language the console speaks: --lang, the window's saved choice, the system's locale as the
// process has it; and the English catalogue against the texts files it translates.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include "console/Texts.h"
#include "monitor/window/MonitorTexts.h"
#include "shell/LanguageChoice.h"
#include "support/qt/LanguageTexts.h"

namespace vx {
namespace {

constexpr auto zh = Language::Chinese;
constexpr auto en = Language::English;

// ChooseLanguage takes --lang first, then the saved choice, then the first system entry naming a
// language the console has, and Chinese when none does. For example, {"de", "de-Latn-DE", "de-DE",
// "en", "en-US"} skips the three German entries and settles on "en", while "C", an empty list or
// German alone fall through to zh.
TEST(LanguageChoice, OptionThenSavedChoiceThenTheFirstSystemLanguageTheConsoleHas)
{
    // One row per case: `what` labels the row in a failure message, and an empty optional means
    // the option or saved choice was not given.
    struct Case {
        const char* what;
        std::optional<Language> option;
        std::optional<Language> saved;
        QStringList system;
        Language chosen;
    };
    const Case cases[] = {
        {"English system", {}, {}, {"en-US", "en-Latn-US", "en"}, en},
        {"British system", {}, {}, {"en-GB", "en-Latn-GB", "en"}, en},
        {"Chinese system", {}, {}, {"zh-CN", "zh-Hans-CN", "zh"}, zh},
        {"Taiwanese system", {}, {}, {"zh-TW", "zh-Hant-TW"}, zh},
        {"C locale", {}, {}, {"C"}, zh},
        {"no locale at all", {}, {}, {}, zh},
        {"a language the console does not have", {}, {}, {"de-DE", "de-Latn-DE", "de"}, zh},
        {"LANGUAGE=de:en: the first the console has", {}, {}, {"de", "de-Latn-DE", "de-DE", "en", "en-US"}, en},
        {"LANGUAGE=zh_CN:en", {}, {}, {"zh-CN", "zh", "en", "en-US"}, zh},
        {"underscores", {}, {}, {"en_US"}, en},
        {"saved English on a Chinese system", {}, en, {"zh-CN"}, en},
        {"saved Chinese on an English system", {}, zh, {"en-US"}, zh},
        {"--lang en over a saved Chinese", en, zh, {"zh-CN"}, en},
        {"--lang zh over an English system", zh, {}, {"en-US"}, zh},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLanguage(c.option, c.saved, c.system), c.chosen) << c.what;
}

// Only the exact codes "en" and "zh" are accepted; upper case, a region suffix, the empty string
// or a full name all give nullopt, and LanguageCode maps each language back to its code.
TEST(LanguageChoice, SettingCodes)
{
    EXPECT_EQ(LanguageOfCode("en"), en);
    EXPECT_EQ(LanguageOfCode("zh"), zh);
    for (const char* other : {"", "EN", "fr", "zh_CN", "english"})
        EXPECT_EQ(LanguageOfCode(other), std::nullopt) << other;
    EXPECT_STREQ(LanguageCode(en), "en");
    EXPECT_STREQ(LanguageCode(zh), "zh");
}

// The probe reads the locale as the console does, in a process of its own started with `env`.
std::string ProbeLanguage(const std::map<QString, QString>& env)
{
#ifdef VX36_LANGUAGE_PROBE_PATH
    // The locale variables are removed from the inherited environment so the host's own locale
    // cannot decide a case; only what `env` sets reaches the probe.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE"})
        environment.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : env)
        environment.insert(name, value);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(VX36_LANGUAGE_PROBE_PATH), {});
    // After 20 s the probe is killed and waited for, so QProcess is not destroyed while the child
    // still runs, and the returned text can never equal a language code.
    if (!probe.waitForFinished(20000)) {
        probe.kill();
        probe.waitForFinished();
        return "did not finish: " + probe.errorString().toStdString();
    }
    // Standard error is appended to the trimmed output, so any message the probe prints there
    // makes the comparison fail and shows up in the failure.
    return probe.readAllStandardOutput().trimmed().toStdString() + probe.readAllStandardError().toStdString();
#else
    (void)env;
    // Without the probe path every case gets this sentence instead of a code, so each case fails
    // with the reason.
    return "VX36_LANGUAGE_PROBE_PATH was not given to this test: tests/CMakeLists.txt passes the built probe";
#endif
}

TEST(LanguageChoice, TheProcessLocaleAsTheConsoleReadsIt)
{
    // LC_ALL overrides LANG here (zh_CN with LC_ALL=en_US gives en), and LANGUAGE=de:en over a
    // German LANG gives en. C, C.UTF-8, POSIX, an empty environment and German alone all fall back
    // to zh.
    const std::pair<std::map<QString, QString>, const char*> cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "en_GB.UTF-8"}}, "en"},
        {{{"LANG", "zh_CN.UTF-8"}}, "zh"},
        {{{"LANG", "C"}}, "zh"},
        {{{"LANG", "C.UTF-8"}}, "zh"},
        {{{"LANG", "POSIX"}}, "zh"},
        {{}, "zh"},
        {{{"LANG", "de_DE.UTF-8"}}, "zh"},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:en"}}, "en"},
    };
    for (const auto& [env, expected] : cases) {
        QStringList said;
        // Builds "NAME=value" pairs joined by spaces, so a failing case shows the environment it
        // ran with.
        for (const auto& [name, value] : env)
            said << name + QLatin1Char('=') + value;
        EXPECT_EQ(ProbeLanguage(env), expected) << said.join(QLatin1Char(' ')).toStdString();
    }
}

// ---- the English catalogue ---------------------------------------------------------------------

struct Message {
    QString source;
    QString comment;  // what tells the same words apart
    QString translation;
    // True only when <translation> carries no type attribute, which lupdate sets, for instance to
    // "unfinished", on texts still to be translated.
    bool finished = false;
};

// The messages of a .ts file by context, and source with its comment; a <byte value="xd"/> is the
// byte it names.
std::map<std::pair<QString, QString>, Message> ReadTs(const QString& path, QString* error)
{
    // The key joins source and comment with " | ", so the same words under different comments stay
    // separate entries; a later duplicate overwrites an earlier one.
    std::map<std::pair<QString, QString>, Message> messages;
    QFile file(path);
    // On an open failure `error` is set and the map comes back empty; callers must check `error`,
    // not the size.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    // Points at the field now collecting text and is null outside source, comment and translation,
    // so characters anywhere else are dropped.
    QString* into = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("name"))
                context = xml.readElementText();
            else if (name == QLatin1String("message"))
                message = Message{};
            else if (name == QLatin1String("source"))
                into = &message.source;
            else if (name == QLatin1String("comment"))
                into = &message.comment;
            else if (name == QLatin1String("translation")) {
                into = &message.translation;
                message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            } else if (name == QLatin1String("byte") && into)
                *into += QChar(xml.attributes().value(QLatin1String("value")).mid(1).toInt(nullptr, 16));
        } else if (xml.isCharacters() && into) {
            *into += xml.text();
        } else if (xml.isEndElement()) {
            // Closing a text element stops collection; closing <message> stores the message under
            // its context.
            const auto name = xml.name();
            if (name == QLatin1String("source") || name == QLatin1String("comment") ||
                name == QLatin1String("translation"))
                into = nullptr;
            else if (name == QLatin1String("message"))
                messages[{context, message.source + QStringLiteral(" | ") + message.comment}] = message;
        }
    }
    // An XML error is reported, but the messages read before it are still returned.
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return messages;
}

// Returns the sorted, distinct %1–%9 markers, so only the set counts, not order or repetition: "%2
// of %1, %1" gives ["%1", "%2"].
QStringList Placeholders(const QString& text)
{
    QStringList found;
    const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

TEST(EnglishCatalogue, TranslatesEveryTextOfTheTextsFilesKeepingTheirPlaceholders)
{
#if defined(VX36_SOURCE_DIR)
    const QString source = QStringLiteral(VX36_SOURCE_DIR);
    QString error;
    // The committed catalogue is what the build turns into vx36_en.qm; it is compared with a fresh
    // extraction from the texts headers.
    const auto committed = ReadTs(source + QStringLiteral("/translations/vx36_en.ts"), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The texts files as they are now, read by lupdate as scripts/update-translations reads them.
    QTemporaryDir scratch;
    const QString fresh = scratch.filePath(QStringLiteral("fresh.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(source);
    lupdate.start(QStringLiteral("/usr/lib/qt6/bin/lupdate"),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("src/console/Texts.h"), QStringLiteral("src/monitor/window/MonitorTexts.h"),
                   QStringLiteral("-ts"), fresh});
    // Fails if lupdate could not start, ran past 60 s or exited non-zero.
    ASSERT_TRUE(lupdate.waitForFinished(60000) && lupdate.exitCode() == 0)
        << "lupdate (Debian's qt6-l10n-tools) did not run: " << lupdate.errorString().toStdString()
        << lupdate.readAllStandardError().toStdString();
    const auto marked = ReadTs(fresh, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // An extraction that found few texts would make every check below pass vacuously; more than
    // 200 guards against that.
    ASSERT_GT(marked.size(), 200u);

    // Each freshly marked text must be committed, finished, non-empty, free of Chinese, and keep
    // its source's placeholder set and number of "\r\n" breaks.
    for (const auto& [key, message] : marked) {
        const auto found = committed.find(key);
        if (found == committed.end()) {
            ADD_FAILURE() << "[" << key.first.toStdString() << "] " << key.second.toStdString()
                          << " is not in translations/vx36_en.ts: run scripts/update-translations and translate it";
            continue;
        }
        const Message& english = found->second;
        const std::string what = "[" + key.first.toStdString() + "] " + key.second.toStdString();
        EXPECT_TRUE(english.finished && !english.translation.isEmpty()) << what << " has no English yet";
        EXPECT_FALSE(test::HasChinese(english.translation)) << what << " → " << english.translation.toStdString();
        EXPECT_EQ(Placeholders(english.translation), Placeholders(message.source)) << what;
        EXPECT_EQ(english.translation.count(QStringLiteral("\r\n")), message.source.count(QStringLiteral("\r\n"))) << what;
    }
    // The reverse check catches entries left behind after a text was removed from the headers.
    for (const auto& [key, message] : committed)
        EXPECT_TRUE(marked.count(key)) << "[" << key.first.toStdString() << "] " << key.second.toStdString()
                                       << " is in translations/vx36_en.ts but no longer in the texts files";
#else
    FAIL() << "VX36_SOURCE_DIR was not given to this test: tests/CMakeLists.txt passes the source folder";
#endif
}

// The statements of a C++ file, without its comments: split at each ';' outside string literals.
QStringList Statements(const QString& code)
{
    // `f("a;b"); g(); // h;` splits into `f("a;b")`, ` g()` and a trailing " ": the ';' inside
    // quotes is kept and the comment is dropped.
    QStringList statements;
    QString current;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            current += c;
            for (++i; i < code.size() && code[i] != QLatin1Char('"'); ++i) {
                current += code[i];
                // A backslash copies the next character too, so \" does not end the literal.
                if (code[i] == QLatin1Char('\\') && i + 1 < code.size())
                    current += code[++i];
            }
            if (i < code.size())
                current += code[i];
        } else if (c == QLatin1Char('/') && i + 1 < code.size() && code[i + 1] == QLatin1Char('/')) {
            // Stops on the newline, which the for loop then steps past, so the newline is not
            // kept.
            while (i < code.size() && code[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char(';')) {
            statements << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // Text after the last ';' is kept as a final statement.
    statements << current;
    return statements;
}

TEST(EnglishCatalogue, EveryChineseTextOfTheTextsFilesIsMarkedForTranslation)
{
#if defined(VX36_SOURCE_DIR)
    int statements = 0;
    for (const char* file : {"src/console/Texts.h", "src/monitor/window/MonitorTexts.h"}) {
        QFile texts(QStringLiteral(VX36_SOURCE_DIR "/") + QString::fromLatin1(file));
        ASSERT_TRUE(texts.open(QIODevice::ReadOnly)) << file;
        // Only statements containing Chinese are checked; each must go through QT_TRANSLATE_NOOP
        // or be a kLanguageName.
        for (const QString& statement : Statements(QString::fromUtf8(texts.readAll()))) {
            if (!test::HasChinese(statement))
                continue;
            ++statements;
            // The languages' own names are the texts that stay in every language.
            EXPECT_TRUE(statement.contains(QStringLiteral("QT_TRANSLATE_NOOP")) ||
                        statement.contains(QStringLiteral("kLanguageName")))
                << file << ": " << statement.trimmed().toStdString()
                << "\nis not marked: scripts/update-translations marks it";
        }
    }
    // Guards against a read that quietly found few Chinese statements.
    EXPECT_GT(statements, 200);
#else
    FAIL() << "VX36_SOURCE_DIR was not given to this test: tests/CMakeLists.txt passes the source folder";
#endif
}

// The English translation lasts only as long as the object InstallLanguage returns; the inner
// block ends it so the checks after it see the Chinese sources again.
TEST(EnglishCatalogue, AsBuiltItGivesEveryTextInEnglishUntilItGoes)
{
    {
        const auto english = InstallLanguage(Language::English, {QStringLiteral(VX36_TRANSLATIONS_DIR)});
        ASSERT_FALSE(english->programFile().isEmpty()) << "no vx36_en.qm in " VX36_TRANSLATIONS_DIR;
        EXPECT_FALSE(english->qtFile().isEmpty()) << "Qt's own English catalogue (Debian's qt6-translations-l10n)";
        EXPECT_STREQ(text::kAppTitle, "VX36-M Console V1.0");
        EXPECT_EQ(std::string(text::kAppTitle), "VX36-M Console V1.0");
        EXPECT_EQ(QString::fromUtf8(text::monitor::kTitle), QStringLiteral("Live monitor"));
        // A text joins with std::string and yields its translation.
        EXPECT_EQ(text::kSent + std::string("x"), "Sent: x");
        // The same text twice is the same bytes: callers may keep what they were given.
        EXPECT_EQ(text::kReceived.c_str(), text::kReceived.c_str());
        // Each file's texts are looked up in its own context only.
        EXPECT_STREQ(Translate(text::kContext, text::kSent.source()), "Sent: ");
        // Asked under the monitor context, the console's text is not found and Translate returns
        // the source unchanged.
        EXPECT_STREQ(Translate(text::monitor::kContext, text::kSent.source()), text::kSent.source());
    }
    // With the English object destroyed, the same text gives its Chinese source again.
    EXPECT_STREQ(text::kAppTitle, "VX36-M 调试软件 V1.0");
    EXPECT_STREQ(text::kAppTitle.source(), "VX36-M 调试软件 V1.0");

    const auto chinese = InstallLanguage(Language::Chinese, {QStringLiteral(VX36_TRANSLATIONS_DIR)});
    // Chinese loads no program catalogue, only Qt's own zh_CN one.
    EXPECT_TRUE(chinese->programFile().isEmpty()) << "Chinese is the texts' own language";
    EXPECT_TRUE(chinese->qtFile().endsWith(QStringLiteral("qtbase_zh_CN.qm"))) << chinese->qtFile().toStdString();
    EXPECT_STREQ(text::kAppTitle, "VX36-M 调试软件 V1.0");
}

}  // namespace
}  // namespace vx
