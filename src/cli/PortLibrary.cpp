#include "cli/PortLibrary.h"

#include "codec/Text.h"
#include "port/PortDirectory.h"

namespace vx {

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
