// vx36 registers [--from ADDR] [--count N], vx36 write-register ADDR VALUE [--yes]: the module's
// holding registers as they are, for diagnosis.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ostream>

#include "cli/CliCommands.h"
#include "cli/CliMessages.h"
#include "cli/CliQuestion.h"
#include "cli/CliSession.h"
#include "module/Modbus.h"
#include "module/RegisterMap.h"
#include "module/Values.h"

namespace vx {

namespace {

// Modbus lets a read ask for at most 125 registers.
constexpr long kMostRegisters = 125;
// With --from and no --count.
constexpr long kDefaultCount = 8;

// Always four hex digits after 0x, so 500 prints as 0x01F4; the six characters and the terminator
// fit the eight-byte buffer.
std::string Hex(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// "0x01F4 (CH1 offset)", "0x0100" for a register outside the map.
std::string RegisterLabel(std::uint16_t reg)
{
    // RegisterName is empty for a register outside the map, which drops the parenthesised name.
    const std::string name = RegisterName(reg);
    return "register " + Hex(reg) + (name.empty() ? std::string() : " (" + name + ")");
}

// One table line. value is empty exactly when the module refused the read, and refusal then holds
// the text for the value column.
struct Row {
    std::uint16_t reg = 0;
    std::optional<std::uint16_t> value;
    std::string refusal;  // when the module refused to read it
};

// One line a register, columns as wide as their content.
void PrintRows(std::ostream& out, const std::vector<Row>& rows)
{
    // The header is a row of the table too, so it counts toward the column widths.
    std::vector<std::array<std::string, 6>> table = {{"address", "name", "hex", "unsigned", "signed", "value"}};
    for (const Row& row : rows) {
        // The address column shows both forms, as 0x01F4 (500); the four value cells start empty.
        std::array<std::string, 6> cells = {Hex(row.reg) + " (" + std::to_string(row.reg) + ")", RegisterName(row.reg)};
        if (row.value) {
            cells[2] = Hex(*row.value);
            cells[3] = std::to_string(*row.value);
            cells[4] = std::to_string(SignedValue(*row.value));
            cells[5] = RegisterMeaning(row.reg, *row.value);
        } else {
            // A refused register has no figures, and its refusal text takes the value column.
            cells[2] = cells[3] = cells[4] = "-";
            cells[5] = row.refusal;
        }
        if (cells[1].empty())
            cells[1] = "-";
        table.push_back(cells);
    }
    // Each column is as wide as its longest cell, header included, counted in bytes.
    std::array<std::size_t, 6> width{};
    for (const auto& cells : table) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            width[i] = std::max(width[i], cells[i].size());
    }
    for (const auto& cells : table) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            // The figures to the right, the words to the left.
            const bool figures = i >= 3 && i <= 4;
            // Every column but the last is padded to its width. The unsigned and signed figures
            // get their padding on the left so their digits line up.
            if (i + 1 < cells.size() || figures) {
                const std::string pad(width[i] - cell.size(), ' ');
                cell = figures ? pad + cell : cell + pad;
            }
            line += (i == 0 ? "" : "  ") + cell;
        }
        // An empty last cell leaves the two-space separator at the end of the line; trailing
        // spaces are trimmed so no line ends in blanks.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << "\n";
    }
}

// What to read: the blocks the map has, or one range.
std::vector<std::pair<std::uint16_t, std::uint16_t>> Ranges(const CliOptions& options)
{
    // With neither --from nor --count, the map's own blocks are read. With only --count, reading
    // starts at register 0.
    if (!options.fromRegister && !options.count)
        return RegisterBlocks();
    const long first = options.fromRegister.value_or(0);
    // The count is cut so that the range ends at 0xFFFF. For example, --from 0xFFF0 with --count
    // 100 becomes 16 registers (0x10000 - 0xFFF0), while the default 8 stays 8.
    const long count = std::min<long>(options.count.value_or(kDefaultCount), 0x10000 - first);
    return {{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count)}};
}

// A register number or value as typed: decimal, or hexadecimal after 0x. None for anything else.
std::optional<long> Number(const std::string& text)
{
    // Hexadecimal needs one to four digits after 0x, so it never passes 0xFFFF. A bare "0x" falls
    // through to the decimal branch and is rejected there.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string digits = text.substr(2);
        if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
            return std::nullopt;
        return std::stol(digits, nullptr, 16);
    }
    // A leading minus is taken only in decimal. At most six digits keep stol well within a long,
    // and "-", "+5" or " 5" give none.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    const long value = std::stol(digits);
    return negative ? -value : value;
}

}  // namespace

std::optional<long> ParseRegisterAddress(const std::string& text)
{
    const std::optional<long> reg = Number(text);
    // Negative numbers and numbers past 0xFFFF are refused: "-1" and "65536" give none, while
    // "0xFFFF" gives 65535.
    if (!reg || *reg < 0 || *reg > 0xFFFF)
        return std::nullopt;
    return reg;
}

int RunRegisters(CliEnvironment& env, const CliOptions& options)
{
    if (!options.args.empty())
        return UsageError(env, "registers takes no arguments: give --from ADDR and --count N", "registers");
    // Only an explicit --count is checked here, before any port is opened.
    if (options.count && *options.count > kMostRegisters)
        return UsageError(env, "--count " + std::to_string(*options.count) + ": at most " + std::to_string(kMostRegisters) +
                                   " registers, as a Modbus read allows",
                          "registers");
    CliSession session(env, options);
    // A failure to open ends the command with the session's own status.
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    ModuleClient& client = session.client();

    std::vector<Row> rows;
    // anyRead records whether any register came back at all; together with refused it decides the
    // exit status after the table is printed.
    std::optional<Failure> refused;  // the first refusal, when nothing was read at all
    bool anyRead = false;
    // read describes the request for the session's messages, e.g. "reading registers 0x0100 to
    // 0x0107" for 8 registers from 0x0100. An empty result from it is treated as an interruption.
    const auto read = [&](std::uint16_t first, std::uint16_t count) -> std::optional<Result<std::vector<std::uint16_t>>> {
        const std::string what = count == 1 ? "reading " + RegisterLabel(first)
                                            : "reading registers " + Hex(first) + " to " +
                                                  Hex(static_cast<std::uint16_t>(first + count - 1));
        return session.wait<std::vector<std::uint16_t>>(
            [&](auto then) { client.readRegisters(first, count, what, then); });
    };
    for (const auto& [first, count] : Ranges(options)) {
        const auto block = read(first, count);
        if (!block)
            return Exit::kInterrupted;
        if (block->ok()) {
            // block->value holds count registers in order, so entry i belongs to register first +
            // i.
            for (std::uint16_t i = 0; i < count; ++i)
                rows.push_back({static_cast<std::uint16_t>(first + i), block->value[i], {}});
            anyRead = true;
            continue;
        }
        // Only a refusal is split up register by register; any other failure ends the command at
        // once, before the table is printed.
        if (block->failure->kind != Failure::Kind::Refused)
            return session.fail(*block->failure);
        // The module refuses a read that reaches past its registers: one at a time, to show which
        // it has.
        for (std::uint16_t i = 0; i < count; ++i) {
            const auto reg = static_cast<std::uint16_t>(first + i);
            // A refused single-register block is reused instead of being asked again.
            const auto one = count == 1 ? block : read(reg, 1);
            if (!one)
                return Exit::kInterrupted;
            if (one->ok()) {
                rows.push_back({reg, one->value[0], {}});
                anyRead = true;
            } else if (one->failure->kind == Failure::Kind::Refused) {
                // The module's exception code is shown as two hex digits, e.g. 02, beside its
                // name.
                char code[8];
                std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(one->failure->exception));
                rows.push_back({reg, std::nullopt,
                                std::string("refused: exception ") + code + " (" + ExceptionName(one->failure->exception) + ")"});
                if (!refused)
                    refused = one->failure;
            } else {
                return session.fail(*one->failure);
            }
        }
    }
    // The table is printed even when some or all registers were refused.
    PrintRows(env.out, rows);
    env.out.flush();
    // A partial read succeeds. Only when no register came back does the command fail, and it fails
    // with the first refusal.
    if (!anyRead && refused)
        return session.fail(*refused);
    return Exit::kOk;
}

int RunWriteRegister(CliEnvironment& env, const CliOptions& options)
{
    auto usage = [&](const std::string& text) { return UsageError(env, text, "write-register"); };
    // The command takes exactly the register and the value.
    if (options.args.size() != 2)
        return usage("give the register and the value: vx36 write-register ADDR VALUE");
    const std::optional<long> reg = ParseRegisterAddress(options.args[0]);
    if (!reg)
        return usage("register \"" + options.args[0] + "\": give 0 to 65535, or 0x0000 to 0xFFFF");
    // The value is checked against the union of the three accepted forms, -32768 to 0xFFFF, so
    // 70000 or -40000 is a usage error.
    const std::optional<long> value = Number(options.args[1]);
    if (!value || *value < -32768 || *value > 0xFFFF)
        return usage("value \"" + options.args[1] + "\": give 0 to 65535, -32768 to -1 (signed), or 0x0000 to 0xFFFF");
    const auto address = static_cast<std::uint16_t>(*reg);
    // A negative value is stored as its 16-bit two's complement: -1 becomes 0xFFFF and -32768
    // becomes 0x8000. Values 0 to 65535 pass unchanged.
    const auto raw = static_cast<std::uint16_t>(*value < 0 ? *value + 0x10000 : *value);
    // Writes that move the module away from where it is asked have commands that follow it.
    if (address == Reg::kStationAddress)
        return usage("register 0x0001 is the station address: write it with 'vx36 set address N', which reads it "
                     "back at the new station");
    if (address == Reg::kModuleBaudCode)
        return usage("register 0x0003 is the baud-rate code: write it with 'vx36 set baud RATE', which asks before a "
                     "rate its maker does not support and follows the module to its new rate");
    const std::string label = RegisterLabel(address);
    // This check comes before the session opens, so a refused write never touches the port.
    if (const std::optional<int> status = RefuseUnaskable(env, options, "writing " + label))
        return *status;

    CliSession session(env, options);
    if (const int status = session.open(); status != Exit::kOk)
        return status;
    ModuleClient& client = session.client();
    // describe gives the raw value in hex and decimal, adding the register's meaning when the map
    // has one, e.g. 0x01F4 (500).
    const auto describe = [address](std::uint16_t v) {
        const std::string meaning = RegisterMeaning(address, v);
        return Hex(v) + " (" + std::to_string(v) + (meaning.empty() ? std::string() : ", " + meaning) + ")";
    };

    // What it holds first, for the question and the report; a register the module will not read
    // may still take a write.
    std::optional<std::uint16_t> before;
    // The read comes before the write. A value fills the "which holds" part of the question and
    // the before part of the report. A refusal only adds a note, and any other failure stops
    // before anything is written.
    const auto read = session.wait<std::vector<std::uint16_t>>(
        [&](auto then) { client.readRegisters(address, 1, "reading " + label, then); });
    if (!read)
        return Exit::kInterrupted;
    if (read->ok())
        before = read->value[0];
    else if (read->failure->kind == Failure::Kind::Refused)
        SayNote(env, read->failure->text + "; writing it all the same");
    else
        return session.fail(*read->failure);

    // With --yes nothing is asked. Otherwise, a status from ConfirmWrite ends the command before
    // the write.
    if (!options.yes) {
        const std::string question = "Write " + describe(raw) + " to " + label +
                                     (before ? ", which holds " + describe(*before) : std::string()) + "?";
        if (const std::optional<int> status = ConfirmWrite(env, options, question, "writing " + label))
            return *status;
    }
    // A missing result means an interruption; a failed write ends with the session's failure
    // report.
    const auto written = session.wait<Done>([&](auto then) { client.writeRegister(address, raw, label, then); });
    if (!written)
        return Exit::kInterrupted;
    if (!written->ok())
        return session.fail(*written->failure);
    // The report shows old → new only when the first read gave a value.
    env.out << label << ": " << (before ? describe(*before) + " → " : std::string()) << describe(raw) << " (read back)\n";
    env.out.flush();
    return Exit::kOk;
}

}  // namespace vx
