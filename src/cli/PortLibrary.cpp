/*
 * Puts into words why a port did not open, and chooses a COM number from the library's list,
 * setting port, label and device together.
 */
#include "cli/PortLibrary.h"

#include "codec/Text.h"
#include "port/FailureText.h"
#include "port/PortDirectory.h"
#include "port/PortInfo.h"

namespace vx {

std::string PortLibrary::openFailureWhy(const std::string& device, const LineOpenResult& line) const
{
    // The library's own explanation is used only for a failure at sio_open or a lost connection,
    // and only when one is set. Otherwise the line routine's refusal is described.
    if ((line.failedAt == LineOpenResult::Step::Open || IsConnectionFailure(line.libraryResult)) && explainOpenFailure)
        return explainOpenFailure(device, line.libraryResult);
    return DescribeLineRefusal(line);
}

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
