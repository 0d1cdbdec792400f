// The man pages and vx36's shell completion as the build made them: each page renders with man,
// its exit statuses are what the program's --help says, and bash completes from vx36's table.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace vx {
namespace {

// Builds the man pages and shell completion scripts for vx36 and checks them by running the real
// tools. The manual sections are checked with man, bash completion by sourcing the script and
// calling _vx36, and zsh completion by parsing the script and loading it with stubs. RunProgram
// starts a child and collects its status, stdout and stderr. Words, HelpExitStatus and
// PageExitStatus reduce a --help text and a rendered page to the same word sequence, so their
// exit-status paragraphs can be compared. Paths come from VX36_* macros, and a test whose macro is
// missing fails and says which one.
constexpr int kDeadlineMs = 30000;

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `path` with `args` and waits up to kDeadlineMs. A failed start is only an EXPECT, so the
// caller still gets a Ran whose status is whatever finish returns.
Ran RunProgram(const std::string& path, const std::vector<std::string>& args)
{
    test::ChildProcess process(path, args);
    EXPECT_TRUE(process.started()) << path << ": " << process.error();
    Ran run;
    run.status = process.finish(kDeadlineMs);
    run.out = process.out();
    run.err = process.err();
    return run;
}

// Words only: the line breaks, blanks and the punctuation between exit statuses differ between a
// help text and a rendered page.
std::string Words(const std::string& text)
{
    // Each ';', '.' or whitespace run becomes one blank, and blanks are never doubled. For example
    // "0 ok;\n  1 usage." becomes "0 ok 1 usage".
    std::string words;
    for (const char c : text) {
        if (c == ';' || c == '.' || std::isspace(static_cast<unsigned char>(c))) {
            if (!words.empty() && words.back() != ' ')
                words += ' ';
        } else {
            words += c;
        }
    }
    // A separator at the end leaves one trailing blank, which is removed so both sides compare
    // without it.
    while (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}

// From "Exit status:" to the end of its paragraph.
std::string HelpExitStatus(const std::string& help)
{
    // With no label the result is empty, and the caller's ASSERT_NE on the words then fails with
    // the whole help text.
    const std::size_t start = help.find("Exit status:");
    if (start == std::string::npos)
        return "";
    const std::size_t end = help.find("\n\n", start);
    // 12 is the length of "Exit status:", so the label itself is dropped. With no blank line after
    // it, the paragraph runs to the end of the help text.
    return help.substr(start + 12, end == std::string::npos ? std::string::npos : end - start - 12);
}

// The EXIT STATUS section of a page as man renders it, without its heading.
std::string PageExitStatus(const std::string& page)
{
    // The newlines on both sides make only a heading on its own line match, not the words inside a
    // paragraph.
    const std::size_t start = page.find("\nEXIT STATUS\n");
    if (start == std::string::npos)
        return "";
    // The next section's heading starts a line without indentation.
    const std::regex heading("\n[A-Z][A-Z ]+\n");
    std::smatch next;
    // 13 skips "\nEXIT STATUS\n". The search for the next heading starts in the section's body, so
    // the match cannot be this heading.
    const std::string rest = page.substr(start + 13);
    // With no later heading, the section is taken to run to the end of the page.
    return std::regex_search(rest, next, heading) ? rest.substr(0, static_cast<std::size_t>(next.position(0))) : rest;
}

struct Program {
    const char* name;
    const char* path;
};

// Without all three path macros, one entry with an empty path stands in for them. The test then
// fails on its path check, naming the missing macros in its message.
const Program kPrograms[] = {
#if defined(VX36_CLI_PATH) && defined(VX36_SIM_PATH) && defined(VX36_CONSOLE_PATH)
    {"vx36", VX36_CLI_PATH},
    {"vx36-sim", VX36_SIM_PATH},
    {"vx36-console", VX36_CONSOLE_PATH},
#else
    {"the programs' paths were not given to this test", ""},
#endif
};

class ManPage : public ::testing::TestWithParam<Program> {};

TEST_P(ManPage, RendersAndItsExitStatusIsWhatHelpSays)
{
#ifndef VX36_DOCS_DIR
    FAIL() << "VX36_DOCS_DIR was not given to this test: tests/CMakeLists.txt passes the built pages";
#else
    const Program& program = GetParam();
    // An empty path means the program paths were not defined at build time.
    ASSERT_NE(std::string(program.path), "") << program.name;
    const std::string page = std::string(VX36_DOCS_DIR) + "/" + program.name + ".1.gz";
    // Plain ASCII, one line a paragraph: nothing wrapped or hyphenated.
    const Ran man = RunProgram("/usr/bin/env", {"LC_ALL=C", "MANWIDTH=1000", "MAN_KEEP_FORMATTING=", "man", "-l", "-P", "cat", page});
    ASSERT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.err, "");
    // Each heading must stand alone on a line of the rendered page.
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "EXAMPLES"})
        EXPECT_NE(man.out.find(std::string("\n") + section + "\n"), std::string::npos) << program.name << ": " << section;
    EXPECT_NE(man.out.find("--help"), std::string::npos) << man.out;

    // The offscreen platform lets the Qt programs print --help with no display present.
    const Ran help = RunProgram("/usr/bin/env", {"QT_QPA_PLATFORM=offscreen", program.path, "--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string said = Words(HelpExitStatus(help.out));
    ASSERT_NE(said, "") << help.out;
    // The page's exit-status section must match the program's own help word for word, after
    // punctuation and line breaks are reduced by Words.
    EXPECT_EQ(Words(PageExitStatus(man.out)), said) << man.out;
    // Every program except vx36-sim must mention the dialout group on its page.
    if (std::string(program.name) != "vx36-sim") {
        EXPECT_NE(man.out.find("dialout"), std::string::npos) << program.name;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Docs, ManPage, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             // gtest names may hold only letters, digits and underscores, so
                             // "vx36-sim" becomes "vx36_sim".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

struct CompletionCase {
    std::vector<std::string> words;  // the line, the word being completed last
    const char* expected;            // the candidates, blank-separated
};

// What bash's completion function offers for `words`, with the script the build made.
std::string Complete(const std::vector<std::string>& words)
{
#ifndef VX36_DOCS_DIR
    (void)words;
    return "VX36_DOCS_DIR was not given to this test";
#else
    // Each word is single-quoted into a bash array, so a blank word ("") still counts as a word.
    std::string array;
    for (const std::string& word : words)
        array += " '" + word + "'";
    // The script exits with 9 if it cannot source the completion script. COMP_CWORD is the index
    // of the last word, which is the word being completed, and the echo prints COMPREPLY joined by
    // blanks.
    const std::string script = "source '" + std::string(VX36_DOCS_DIR) + "/vx36.bash' || exit 9\n" +
                               "COMP_WORDS=(" + array + ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                               "\n_vx36\necho \"${COMPREPLY[*]}\"\n";
    const Ran bash = RunProgram("/bin/bash", {"--noprofile", "--norc", "-c", script});
    EXPECT_EQ(bash.status, 0) << bash.err;
    // The newline that echo adds is cut off, so an empty COMPREPLY gives "".
    return bash.out.empty() ? bash.out : bash.out.substr(0, bash.out.size() - 1);
#endif
}

TEST(BashCompletion, CompletesCommandsOptionsTopicsAndValuesFromTheTable)
{
    // An empty expected string means the table offers nothing for that word, for example no option
    // starting with --po for serve.
    const CompletionCase cases[] = {
        {{"vx36", "re"}, "read registers"},
        {{"vx36", "wr"}, "write-register"},
        {{"vx36", "registers", "--f"}, "--from"},
        {{"vx36", "serve", "--po"}, ""},
        {{"vx36", "serve", "--st"}, ""},
        {{"vx36", "read", "--po"}, "--port"},
        {{"vx36", "--port", "COM1", "wa"}, "watch"},
        {{"vx36", "scan", "--po"}, "--ports --port"},
        {{"vx36", "help", "ap"}, "apply"},
        {{"vx36", "read", "mo"}, "module-temp"},
        {{"vx36", "read", "--baud", "96"}, "9600"},
        {{"vx36", "set", "--baud", "3"}, "38400 300"},
        {{"vx36", "watch", "--interval", ""}, ""},
        {{"vx36", "read", "--csv", "o"}, "offsets"},
    };
    for (const CompletionCase& c : cases) {
        std::string line;
        for (const std::string& word : c.words)
            line += word + " ";
        // The line is rebuilt with blanks only for the failure message.
        EXPECT_EQ(Complete(c.words), c.expected) << line;
    }
}

TEST(BashCompletion, CompletesFilesForSaveApplyAndTheRecords)
{
#ifdef VX36_DOCS_DIR
    // The build's own documents are files there are.
    const std::string bash = std::string(VX36_DOCS_DIR) + "/vx36.ba";
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"vx36", "save", bash}, {"vx36", "apply", bash}, {"vx36", "apply", "p.ini", "--record", bash},
             {"vx36", "watch", "--csv", bash}})
        EXPECT_EQ(Complete(words), std::string(VX36_DOCS_DIR) + "/vx36.bash") << words[1];
#else
    FAIL() << "VX36_DOCS_DIR was not given to this test";
#endif
}

TEST(ZshCompletion, IsAZshScriptThatDefinesTheCompletion)
{
#ifdef VX36_DOCS_DIR
    const std::string script = std::string(VX36_DOCS_DIR) + "/_vx36";
    // zsh -n parses the script without running it.
    const Ran syntax = RunProgram("/usr/bin/zsh", {"-n", script});
    EXPECT_EQ(syntax.status, 0) << "zsh -n " << script << ": " << syntax.err << syntax.out;
    // Loaded the way compinit loads it, it completes a command from its first letters.
    const Ran loaded = RunProgram("/usr/bin/zsh", {"-f", "-c",
        "compadd() { shift $(( $# - 1 )); print -r -- \"$@\"; }; _describe() { print -rl -- \"${(@P)2}\"; }; "
        "words=(vx36 re); CURRENT=2; source " + script});
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    // The name:description pairs must come from the script's own command table.
    EXPECT_NE(loaded.out.find("read:read temps"), std::string::npos) << loaded.out << loaded.err;
    EXPECT_NE(loaded.out.find("save:save the module's settings"), std::string::npos) << loaded.out;
#else
    FAIL() << "VX36_DOCS_DIR was not given to this test";
#endif
}

}  // namespace
}  // namespace vx
