/*
 * Builds vx36's help text from the command table. The general help lists each row's synopsis and
 * summary, and a command's help adds its own options, notes and examples. Both end with the exit
 * statuses, filled greedily into lines of kWidth columns. The general help also carries the common
 * options, split into those that choose the module and the rest. CliFilledText replaces the
 * placeholders in the table's text with the default answer times of the engine and of the scan
 * plan.
 */
#include "cli/CliHelp.h"

#include "cli/CliCommandTable.h"
#include "core/TransactionEngine.h"
#include "scan/ScanPlan.h"

namespace vx {

namespace {

constexpr std::size_t kWidth = 96;

constexpr const char* kIntroduction =
    "Commissions a VX36-M eight-channel RTD temperature transmitter over Modbus RTU: reads it,\n"
    "sets it, records it. Results go to standard output, messages to standard error.";

constexpr const char* kChoosingNote =
    "  Without --port and --baud the port and rate last opened in the console's window are used, so\n"
    "  that after a search there the command line talks to the same module (9600 bit/s when the\n"
    "  window has saved no rate).";

// The search resumes after the inserted text, so a replacement that contains `what` (as "\n"
// becomes "\n" plus spaces) cannot loop.
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Example: "--record" with the value "FILE" gives "--record FILE", while a value "[=PREFIX]" is
// joined without a space.
std::string OptionHead(const CliOptionRow& option)
{
    // "--mqtt-discovery[=PREFIX]": an optional value goes with the name.
    if (option.value && option.value[0] == '[')
        return std::string(option.name) + option.value;
    return std::string(option.name) + (option.value ? std::string(" ") + option.value : std::string());
}

// Options as two columns: "  --name VALUE    help", the help's further lines under its first.
std::string OptionBlock(const std::vector<const CliOptionRow*>& options)
{
    // The column is at least 20 and at least 4 past the longest head, so with its two leading
    // spaces each head is followed by two or more spaces. Example: a head of 18 characters gives
    // column 22.
    std::size_t column = 20;
    for (const CliOptionRow* option : options)
        column = std::max(column, OptionHead(*option).size() + 4);
    std::string text;
    for (const CliOptionRow* option : options) {
        std::string head = "  " + OptionHead(*option);
        head.resize(column, ' ');
        const std::string help = CliFilledText(option->help);
        // A newline in the help is followed by `column` spaces, so the further lines of the help
        // start under its first.
        text += head + Replaced(help, "\n", "\n" + std::string(column, ' ')) + "\n";
    }
    return text;
}

std::string Examples(const std::vector<const char*>& examples)
{
    std::string text = examples.size() == 1 ? "Example:\n" : "Examples:\n";
    for (const char* example : examples)
        text += std::string("  ") + example + "\n";
    return text;
}

// The common options a command takes (those its own rows do not restate), in one line: their
// explanation is vx36's own help.
std::string CommonOptionsLine(const CliCommandRow& command)
{
    // A command with option rows of its own says "too", because its block above already lists some
    // options.
    std::string line = command.options.empty() ? "Common options:" : "Common options too:";
    for (const CliOptionRow* option : CliCommonOptionsOf(command))
        line += std::string(" ") + option->name;
    const std::string pointer = " ('vx36 --help' explains them)";
    // The pointer to 'vx36 --help' is added only when the line stays within kWidth; otherwise only
    // the names are printed.
    return line + (line.size() + pointer.size() <= kWidth ? pointer : std::string()) + "\n";
}

}  // namespace

// Both defaults are read from a default-constructed EngineTiming and ScanPlan rather than written
// here.
int CliDefaultAnswerMs() { return EngineTiming{}.answerTimeMs; }

int CliDefaultScanAnswerMs() { return ScanPlan{}.answerTimeMs; }

std::string CliFilledText(const std::string& text)
{
    return Replaced(Replaced(text, "{answer}", std::to_string(CliDefaultAnswerMs()) + " ms"), "{scan-answer}",
                    std::to_string(CliDefaultScanAnswerMs()) + " ms");
}

std::string CliExitStatusText()
{
    // Words, each status's number kept with the word after it.
    std::vector<std::string> words = {"Exit status:"};
    const auto& statuses = CliExitStatuses();
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        std::string item = std::string(statuses[i].meaning) + (i + 1 == statuses.size() ? "." : ";");
        bool first = true;
        // Items are split at single spaces, and the first word of each item carries the status
        // code, so a code never ends a line apart from its word.
        for (std::size_t start = 0; start < item.size();) {
            const std::size_t end = std::min(item.find(' ', start), item.size());
            const std::string word = item.substr(start, end - start);
            words.push_back(first ? std::to_string(statuses[i].code) + " " + word : word);
            first = false;
            start = end + 1;
        }
    }
    std::string text;
    std::string line;
    for (const std::string& word : words) {
        // Greedy fill: a word goes on the current line unless the space and the word would pass
        // kWidth. A word longer than kWidth still gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return text + line + "\n";
}

std::string CliCommonHelp()
{
    std::vector<const CliOptionRow*> choosing;
    std::vector<const CliOptionRow*> others;
    for (const CliOptionRow& option : CliCommonOptions()) {
        const std::string name = option.name;
        (name == "--port" || name == "--baud" || name == "--station" ? choosing : others).push_back(&option);
    }
    return "\nChoosing the module (any command):\n" + OptionBlock(choosing) + kChoosingNote + "\n\n" + OptionBlock(others) +
           "\n" + CliExitStatusText();
}

bool CliHelpText(const std::string& command, std::string& text)
{
    if (command.empty()) {
        std::string help = std::string("Usage: vx36 [OPTION]... COMMAND [ARGUMENT]...\n") + kIntroduction + "\n\nCommands:\n";
        std::vector<const char*> examples;
        for (const CliCommandRow& row : CliCommandTable()) {
            std::string head = std::string("  ") + row.synopsis;
            // Summaries start at column 29, or one space after a synopsis that is longer.
            head.resize(std::max<std::size_t>(head.size() + 1, 29), ' ');
            help += head + row.summary + "\n";
        }
        help += "\n" +
                Examples({"vx36 scan", "vx36 read all --port COM1 --baud 9600",
                          "vx36 read --port tcp://10.0.0.5:4001 --baud 19200", "vx36 set offset 3 -0.5",
                          "vx36 apply line7.ini --record records.csv"}) +
                "\n'vx36 help COMMAND' or 'vx36 COMMAND --help' tells more.\n";
        text = help + CliCommonHelp();
        return true;
    }
    const CliCommandRow* row = FindCliCommand(command);
    // For an unknown name the function returns false and leaves `text` as it was.
    if (!row)
        return false;
    std::string help = std::string(row->usage) + "\n" + CliFilledText(row->description) + "\n";
    if (!row->options.empty()) {
        std::vector<const CliOptionRow*> own;
        for (const CliOptionRow& option : row->options)
            own.push_back(&option);
        help += "\n" + OptionBlock(own);
    }
    // Only the first character is tested, so an empty notes string adds nothing.
    if (*row->notes)
        help += "\n" + CliFilledText(row->notes) + "\n";
    help += "\n" + Examples(row->examples);
    text = help + "\n" + CommonOptionsLine(*row) + "\n" + CliExitStatusText();
    return true;
}

}  // namespace vx
