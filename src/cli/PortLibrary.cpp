#include "cli/PortLibrary.h"

#include <algorithm>
#include <cctype>

#include "port/PortDirectory.h"

namespace vx {

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

bool PortLibrary::chooseCom(int number)
{
    const auto it = comNumbers.find(number);
    if (it == comNumbers.end())
        return false;
    port = number;
    label = "COM" + std::to_string(number);
    device = it->second;
    return true;
}

std::optional<int> ComNumberOf(const std::string& portName) { return PortDirectory::comNumber(Upper(portName)); }

}  // namespace vx
