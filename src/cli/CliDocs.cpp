/*
 * Turns the command table into the man page and into bash and zsh completion scripts, so these
 * follow the rows of CliCommandTable() and CliCommonOptions() rather than a second list.
 * CliManPage walks the table in order. It passes each text through Roff for escaping, and through
 * RoffParagraphs or RoffOptions for layout; both of those read help text after CliFilledText. The
 * two completion builders turn the same rows into shell case statements (an option's value kind by
 * command, option names by command, the words of a command's first argument) and paste them into
 * fixed script text. No function keeps state between calls.
 */
#include "cli/CliDocs.h"


#include "cli/CliCommandTable.h"
#include "cli/CliHelp.h"

namespace vx {

namespace {

// Splits on '\n' into lines without their newlines; a trailing newline gives an empty last line,
// and empty text gives one empty line. For "a\nb\n": start 0 gives "a", start 2 gives "b", start 4
// equals the size and gives "", then start 5 ends the loop.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // find gives npos on the last line; min turns that into the text's end so substr takes the
        // rest.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Text as roff takes it: backslashes and minus signs escaped, no line starting with a control
// character.
std::string Roff(const std::string& text)
{
    // Man pages have no CJK fonts: the window's mark is named in words.
    std::string plain = text;
    // The phrase is replaced before escaping, so the words put in its place are escaped like the
    // rest; each search starts again from the beginning, which ends because the replacement does
    // not contain the phrase.
    const std::string mark = "lists them \"(不支持)\"";
    for (std::size_t at = plain.find(mark); at != std::string::npos; at = plain.find(mark))
        plain.replace(at, mark.size(), "marks them as not supported");
    std::string out;
    // A backslash becomes \e and '-' becomes \-, so roff prints a plain backslash and a real minus
    // sign instead of reading an escape or a hyphen.
    for (const char c : plain) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Only the string's first character is checked: a leading '.' or ''' would make roff read the
    // line as a request, and \&, which prints nothing, stops that.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// Paragraphs of help text as roff: plain lines are filled, indented lines kept as they are.
std::string RoffParagraphs(const std::string& text)
{
    std::string out;
    // kept is true while inside a .nf block of indented lines; newParagraph is true at the start
    // and after each blank line, so the next plain line opens a .PP.
    bool kept = false;
    bool newParagraph = true;
    // Works line by line on the text after CliFilledText, so each line passed to Roff gets its own
    // leading-dot check.
    for (const std::string& line : Lines(CliFilledText(text))) {
        // A blank line closes any open no-fill block and starts a new paragraph; it writes nothing
        // else.
        if (line.empty()) {
            if (kept)
                out += ".fi\n";
            kept = false;
            newParagraph = true;
            continue;
        }
        const bool indented = line[0] == ' ';
        // Trace for "A\n  x\n  y\nB": "A" gives .PP then A; "  x" opens .PP and .nf; "  y" is
        // written as it is; "B" closes with .fi and opens .PP, and the check after the loop finds
        // nothing left open.
        if (indented && !kept) {
            out += ".PP\n.nf\n";
            kept = true;
        } else if (!indented && kept) {
            out += ".fi\n.PP\n";
            kept = false;
        } else if (newParagraph) {
            out += ".PP\n";
        }
        newParagraph = false;
        out += Roff(line) + "\n";
    }
    // Closes a no-fill block still open at the end, so whatever follows is filled again.
    if (kept)
        out += ".fi\n";
    return out;
}

// Writes each option as a .TP tagged paragraph: the bold name with its value in italics as the
// tag, the help as the body.
std::string RoffOptions(const std::vector<CliOptionRow>& options)
{
    std::string out;
    for (const CliOptionRow& option : options) {
        out += ".TP\n\\fB" + Roff(option.name) + "\\fR";
        // A value starting with '[' is written straight after the name with no space; any other
        // value follows after one space.
        if (option.value && option.value[0] == '[')
            out += "\\fI" + Roff(option.value) + "\\fR";
        else if (option.value)
            out += " \\fI" + Roff(option.value) + "\\fR";
        out += "\n";
        // The help's lines are joined with spaces into one line, so the .TP body is a single roff
        // input line and Roff's leading-dot check covers all of it.
        std::string help = CliFilledText(option.help);
        for (char& c : help) {
            if (c == '\n')
                c = ' ';
        }
        out += Roff(help) + "\n";
    }
    return out;
}

// Joins with single spaces; an empty list gives an empty string.
std::string Words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The options `command` takes, its own first; with no command, the common ones.
std::vector<std::string> OptionNames(const CliCommandRow* command)
{
    // With no command this gives only the common options, not every option as CliOptionNames with
    // no command does; the completions use it for a line where no command has been typed yet.
    if (command)
        return CliOptionNames(command->name);
    std::vector<std::string> names;
    for (const CliOptionRow& option : CliCommonOptions())
        names.emplace_back(option.name);
    return names;
}

// 'text' for a shell, a quote in it included.
std::string ShellQuoted(const std::string& text)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen): it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The module's rates, those its maker supports first.
constexpr const char* kRates = "9600 19200 38400 4800 2400 1200 600 300";

}  // namespace

// Builds the page section by section in a fixed order; `date` goes into the .TH line as given.
std::string CliManPage(const std::string& date)
{
    std::string page;
    page += ".\\\" Made from vx36's table of commands at build time; edit src/cli/CliCommandTable.cpp instead.\n";
    page += ".TH VX36 1 \"" + date + "\" \"vx36 1.0\" \"User Commands\"\n";
    page += ".SH NAME\nvx36 \\- commission a VX36\\-M eight\\-channel RTD temperature transmitter from the command line\n";
    page += ".SH SYNOPSIS\n.B vx36\n[\\fIOPTION\\fR]... \\fICOMMAND\\fR [\\fIARGUMENT\\fR]...\n";
    page += ".SH DESCRIPTION\n";
    page += ".B vx36\ncommissions a VX36\\-M eight\\-channel RTD temperature transmitter over Modbus RTU: it reads the "
            "module, sets it and records it, on a serial port or through a network gateway. Results go to standard "
            "output, messages to standard error.\n";
    page += ".SH COMMANDS\n";
    // Each command gets a subsection: synopsis heading, summary with a full stop, usage lines
    // unfilled, description paragraphs, its own options in an indented .RS block when it has any,
    // then notes only when their first character is not the terminator, so notes must never be
    // null.
    for (const CliCommandRow& command : CliCommandTable()) {
        page += ".SS \"" + Roff(command.synopsis) + "\"\n";
        page += Roff(command.summary) + ".\n.PP\n.nf\n" + Roff(command.usage) + "\n.fi\n";
        page += RoffParagraphs(command.description);
        if (!command.options.empty())
            page += ".PP\nOptions of " + std::string(command.name) + ":\n.RS\n" + RoffOptions(command.options) + ".RE\n";
        if (*command.notes)
            page += RoffParagraphs(command.notes);
    }
    // One sentence per command that refuses common options, appended to the opening of OPTIONS.
    // With --port and --station, i 0 adds no separator and i 1 is the last, adding " nor ": "serve
    // takes neither --port nor --station."; a third name would put ", " between the first two.
    std::string refusals;
    for (const CliCommandRow& command : CliCommandTable()) {
        if (command.commonNotTaken.empty())
            continue;
        std::string names;
        for (std::size_t i = 0; i < command.commonNotTaken.size(); ++i)
            names += std::string(i == 0 ? "" : i + 1 == command.commonNotTaken.size() ? " nor " : ", ") + "\\fB" +
                     Roff(command.commonNotTaken[i]) + "\\fR";
        refusals += " \\fB" + std::string(command.name) + "\\fR takes neither " + names + ".";
    }
    page += ".SH OPTIONS\nEvery command takes these options, before or after the command, as \\fB\\-\\-name\\fR "
            "\\fIVALUE\\fR or \\fB\\-\\-name=\\fR\\fIVALUE\\fR; \\fB\\-\\-\\fR ends them." + refusals + "\n";
    page += RoffOptions(CliCommonOptions());
    page += ".PP\nWithout \\fB\\-\\-port\\fR and \\fB\\-\\-baud\\fR the port and rate last opened in the console's "
            "window are used, so that after a search there the command line talks to the same module (9600 bit/s "
            "when the window has saved no rate).\n";
    page += ".SH \"EXIT STATUS\"\n";
    // One tagged paragraph per exit status, in CliExitStatuses() order.
    for (const CliExitStatus& status : CliExitStatuses())
        page += ".TP\n.B " + std::to_string(status.code) + "\n" + Roff(status.meaning) + "\n";
    page += ".SH FILES\n";
    page += ".TP\n.I ~/.config/vx36\\-console/vx36\\-console.conf\n"
            "The console's settings, shared with the window (\\fB/etc/xdg/vx36\\-console/vx36\\-console.conf\\fR "
            "for every user): the port and rate the window opened last, in section \\fB[Config]\\fR.\n";
    page += ".TP\n.B [Ports]\nThe section of the settings that maps COM numbers to devices or network ports, one "
            "line each: \\fBCOM3=/dev/ttyUSB0\\fR, \\fBCOM5=tcp://10.0.0.5:4001\\fR, "
            "\\fBCOM6=modbus\\-tcp://10.0.0.6\\fR. Without it, COM numbers go to the serial devices found, USB "
            "adapters first (\\fBvx36 ports\\fR lists them).\n";
    page += ".TP\n.I ~/.cache/vx36\\-console/\nThe cache directory: the window's traffic log past a megabyte.\n";
    page += ".SH ENVIRONMENT\n.TP\n.B NO_COLOR\nWhen set, no colour on a terminal (nor with \\fBTERM=dumb\\fR).\n";
    page += ".SH NOTES\nOn Debian and Ubuntu serial devices belong to the group \\fBdialout\\fR (\\fBuucp\\fR on "
            "some other systems). A user who is not in it gets \"permission denied\": add yourself with \\fBsudo "
            "adduser $USER dialout\\fR and log in again. A device of another group (root, for one) is not opened "
            "to you by joining that group, and joining root gives far more than a port: \\fBvx36\\fR then "
            "suggests a udev rule that gives the device to \\fBdialout\\fR, such as\n.PP\n.nf\n"
            "SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\"\n.fi\n.PP\n"
            "in \\fI/etc/udev/rules.d/99\\-vx36.rules\\fR, then \\fBsudo udevadm trigger\\fR.\n"
            ".PP\nProgress of long work (calibrate, a bus scan, apply) is shown on standard error only when it is a "
            "terminal.\n";
    page += ".SH EXAMPLES\n";
    // Every command's examples, each kept unfilled, in table order.
    for (const CliCommandRow& command : CliCommandTable()) {
        for (const char* example : command.examples)
            page += ".PP\n.nf\n" + Roff(example) + "\n.fi\n";
    }
    page += ".SH \"SEE ALSO\"\n.BR vx36\\-console (1),\n.BR vx36\\-sim (1)\n";
    return page;
}

std::string CliBashCompletion()
{
    std::string commands;
    for (const CliCommandRow& command : CliCommandTable())
        commands += (commands.empty() ? "" : " ") + std::string(command.name);

    // Options that take a value, by what the value is; a command's own entry first.
    std::string valueCases;
    // bash runs the first case pattern matching "command option", so the order of the three groups
    // matters: a command's exact rows come first and override a common option they restate, then
    // common rows match with any command or none, and last come rows for an option typed before
    // any command.
    for (const CliCommandRow& command : CliCommandTable()) {
        for (const CliOptionRow& option : command.options) {
            // Text and Number give "value", for which the script offers nothing; a pair with no
            // case at all gives "flag", so an unknown option is taken to have no value.
            valueCases += "        \"" + std::string(command.name) + " " + option.name + "\") echo " +
                          (option.kind == CliValueKind::None   ? "flag"
                           : option.kind == CliValueKind::Port ? "port"
                           : option.kind == CliValueKind::Rate ? "rate"
                           : option.kind == CliValueKind::File ? "file"
                                                               : "value") +
                          " ;;\n";
        }
    }
    for (const CliOptionRow& option : CliCommonOptions()) {
        valueCases += "        *\" " + std::string(option.name) + "\") echo " +
                      (option.kind == CliValueKind::None   ? "flag"
                       : option.kind == CliValueKind::Port ? "port"
                       : option.kind == CliValueKind::Rate ? "rate"
                                                           : "value") +
                      " ;;\n";
    }
    // Options of a command given before it take a value as the first command that has them.
    for (const CliCommandRow& command : CliCommandTable()) {
        for (const CliOptionRow& option : command.options) {
            // FindCliOption with no command returns the common row or else the first command's row
            // with that name; comparing addresses keeps an option only at that very row, so it is
            // written once and left out when a common option has the name.
            if (FindCliOption(option.name, "") != &option)
                continue;
            // The pattern starts with a space, so it matches only when no command has been seen
            // and "$1 $2" is " --name"; only None and File are told apart here.
            valueCases += "        \" " + std::string(option.name) + "\") echo " +
                          (option.kind == CliValueKind::None ? "flag" : option.kind == CliValueKind::File ? "file" : "value") +
                          " ;;\n";
        }
    }

    std::string optionCases;
    for (const CliCommandRow& command : CliCommandTable())
        optionCases += "        " + std::string(command.name) + ") echo \"" + Words(OptionNames(&command)) + "\" ;;\n";
    // The catch-all case serves a line with no command yet.
    optionCases += "        *) echo \"" + Words(OptionNames(nullptr)) + "\" ;;\n";

    std::string argumentCases;
    for (const CliCommandRow& command : CliCommandTable()) {
        // A file argument is completed at any position, argument words only for the first argument
        // (count 0); a command with neither gets no case and so no completion.
        if (command.takesFile) {
            argumentCases += "        " + std::string(command.name) + ") compgen -f -- \"$cur\" ;;\n";
        } else if (!command.argumentWords.empty()) {
            std::vector<std::string> words(command.argumentWords.begin(), command.argumentWords.end());
            argumentCases += "        " + std::string(command.name) + ") [ \"$count\" -eq 0 ] && compgen -W \"" +
                             Words(words) + "\" -- \"$cur\" ;;\n";
        }
    }
    // help's first argument completes the command names from the same table.
    argumentCases += "        help) [ \"$count\" -eq 0 ] && compgen -W \"" + commands + "\" -- \"$cur\" ;;\n";

    // The script walks the typed words, skipping --name=value words whole and the word after any
    // option whose kind is not flag, to find the command and count its arguments. Options before
    // the command are looked up with an empty command. When the previous word is an option needing
    // a value, its kind picks port, rate, file or no completion; otherwise options, commands or
    // arguments are offered.
    return "# bash completion for vx36, made from its table of commands at build time.\n"
           "\n"
           "_vx36_value_kind()\n"
           "{\n"
           "    case \"$1 $2\" in\n" +
           valueCases +
           "        *) echo flag ;;\n"
           "    esac\n"
           "}\n"
           "\n"
           "_vx36_options()\n"
           "{\n"
           "    case \"$1\" in\n" +
           optionCases +
           "    esac\n"
           "}\n"
           "\n"
           "_vx36_arguments()\n"
           "{\n"
           "    local cur=$2 count=$3\n"
           "    case \"$1\" in\n" +
           argumentCases +
           "    esac\n"
           "}\n"
           "\n"
           "_vx36_ports()\n"
           "{\n"
           "    local cur=$1 vx36=${COMP_WORDS[0]}\n"
           "    # COM numbers as vx36 lists them, and the serial devices there are.\n"
           "    compgen -W \"$(\"$vx36\" ports 2>/dev/null | sed -n 's/^[* ] \\(COM[0-9]*\\).*/\\1/p') \"\\\n"
           "\"$(compgen -G '/dev/tty[A-Z]*') $(compgen -G '/dev/serial/by-id/*')\" -- \"$cur\"\n"
           "    [[ $cur == /* || $cur == .* ]] && compgen -f -- \"$cur\"\n"
           "}\n"
           "\n"
           "_vx36()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\"\" command=\"\" count=0 i word kind\n"
           "    COMPREPLY=()\n"
           "    # The command, and the arguments after it, skipping options and their values.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        if [[ $word == --*=* ]]; then\n"
           "            continue\n"
           "        elif [[ $word == -* ]]; then\n"
           "            kind=$(_vx36_value_kind \"$command\" \"$word\")\n"
           "            [[ $kind != flag ]] && ((i++))\n"
           "        elif [[ -z $command ]]; then\n"
           "            command=$word\n"
           "        else\n"
           "            ((count++))\n"
           "        fi\n"
           "    done\n"
           "    if ((COMP_CWORD > 1)); then\n"
           "        prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "        if [[ $prev == -* && $prev != *=* ]]; then\n"
           "            case $(_vx36_value_kind \"$command\" \"$prev\") in\n"
           "                port) COMPREPLY=($(_vx36_ports \"$cur\")); return ;;\n"
           "                rate) COMPREPLY=($(compgen -W \"" + std::string(kRates) + "\" -- \"$cur\")); return ;;\n"
           "                file) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "                value) return ;;\n"
           "            esac\n"
           "        fi\n"
           "    fi\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$(_vx36_options \"$command\")\" -- \"$cur\"))\n"
           "    elif [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W \"" + commands + "\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(_vx36_arguments \"$command\" \"$cur\" \"$count\"))\n"
           "    fi\n"
           "}\n"
           "\n"
           "complete -F _vx36 -o filenames vx36\n";
}

// Builds the zsh counterpart from the same rows; zsh's words array starts at 1 with the program
// name, so the script scans from index 2, and commands are offered with their summaries through
// _describe.
std::string CliZshCompletion()
{
    std::string commands;
    for (const CliCommandRow& command : CliCommandTable())
        commands += "        " + ShellQuoted(std::string(command.name) + ":" + command.summary) + "\n";

    std::string valueCases;
    // One mapping for both groups of rows: Text and Number give "value", for which nothing is
    // offered.
    const auto kindWord = [](CliValueKind kind) {
        return kind == CliValueKind::None   ? "flag"
               : kind == CliValueKind::Port ? "port"
               : kind == CliValueKind::Rate ? "rate"
               : kind == CliValueKind::File ? "file"
                                            : "value";
    };
    for (const CliCommandRow& command : CliCommandTable()) {
        for (const CliOptionRow& option : command.options)
            valueCases += "        ('" + std::string(command.name) + " " + option.name + "') print " +
                          kindWord(option.kind) + " ;;\n";
    }
    // The (*' --name') pattern matches any command, and none; zsh also takes the first match, so a
    // command's own row wins.
    for (const CliOptionRow& option : CliCommonOptions())
        valueCases += "        (*' " + std::string(option.name) + "') print " + kindWord(option.kind) + " ;;\n";

    std::string optionCases;
    for (const CliCommandRow& command : CliCommandTable())
        optionCases += "        (" + std::string(command.name) + ") print -- '" + Words(OptionNames(&command)) + "' ;;\n";
    optionCases += "        (*) print -- '" + Words(OptionNames(nullptr)) + "' ;;\n";

    std::string argumentCases;
    std::string names;
    // names gathers the plain command names for help's first argument while the same loop builds
    // each command's case.
    for (const CliCommandRow& command : CliCommandTable()) {
        names += (names.empty() ? "" : " ") + std::string(command.name);
        if (command.takesFile) {
            argumentCases += "        (" + std::string(command.name) + ") _files ;;\n";
        } else if (!command.argumentWords.empty()) {
            std::vector<std::string> words(command.argumentWords.begin(), command.argumentWords.end());
            argumentCases += "        (" + std::string(command.name) + ") (( count == 0 )) && compadd -- " + Words(words) +
                             " ;;\n";
        }
    }
    argumentCases += "        (help) (( count == 0 )) && compadd -- " + names + " ;;\n";

    // The port case offers the COM numbers from 'vx36 ports', serial device nodes ((N) drops a
    // glob with no match) and files.
    return "#compdef vx36\n"
           "# zsh completion for vx36, made from its table of commands at build time.\n"
           "\n"
           "_vx36_value_kind() {\n"
           "    case \"$1 $2\" in\n" +
           valueCases +
           "        (*) print flag ;;\n"
           "    esac\n"
           "}\n"
           "\n"
           "_vx36_options() {\n"
           "    case \"$1\" in\n" +
           optionCases +
           "    esac\n"
           "}\n"
           "\n"
           "_vx36() {\n"
           "    local command='' word kind prev\n"
           "    local -i i count=0\n"
           "    local -a commands ports\n"
           "    commands=(\n" +
           commands +
           "    )\n"
           "    for (( i = 2; i < CURRENT; i++ )); do\n"
           "        word=${words[i]}\n"
           "        if [[ $word == --*=* ]]; then\n"
           "            continue\n"
           "        elif [[ $word == -* ]]; then\n"
           "            kind=$(_vx36_value_kind \"$command\" \"$word\")\n"
           "            [[ $kind != flag ]] && (( i++ ))\n"
           "        elif [[ -z $command ]]; then\n"
           "            command=$word\n"
           "        else\n"
           "            (( count++ ))\n"
           "        fi\n"
           "    done\n"
           "    prev=${words[CURRENT-1]}\n"
           "    if (( CURRENT > 2 )) && [[ $prev == -* && $prev != *=* ]]; then\n"
           "        case $(_vx36_value_kind \"$command\" \"$prev\") in\n"
           "            (port)\n"
           "                ports=(${(f)\"$(${words[1]} ports 2>/dev/null | sed -n 's/^[* ] \\(COM[0-9]*\\).*/\\1/p')\"})\n"
           "                compadd -a ports\n"
           "                compadd -- /dev/tty[A-Z]*(N) /dev/serial/by-id/*(N)\n"
           "                _files\n"
           "                return ;;\n"
           "            (rate) compadd -- " + std::string(kRates) + "; return ;;\n"
           "            (file) _files; return ;;\n"
           "            (value) return ;;\n"
           "        esac\n"
           "    fi\n"
           "    if [[ ${words[CURRENT]} == -* ]]; then\n"
           "        compadd -- ${=$(_vx36_options \"$command\")}\n"
           "    elif [[ -z $command ]]; then\n"
           "        _describe 'command' commands\n"
           "    else\n"
           "        case $command in\n" +
           argumentCases +
           "        esac\n"
           "    fi\n"
           "}\n"
           "\n"
           "_vx36 \"$@\"\n";
}

}  // namespace vx
