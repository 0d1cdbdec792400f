#pragma once
#include <map>
#include <string>
#include <vector>

#include "port/PortDirectory.h"

namespace vx::test {

// The port side's directory as a test sets it: devices by COM number and refused entries.
class FakePortDirectory : public PortDirectory {
public:
    void refresh() override { ++refreshes; }
    std::string device(int com) const override
    {
        const auto it = devices.find(com);
        return it == devices.end() ? std::string() : it->second;
    }
    std::vector<RefusedPort> refused() const override { return refusedEntries; }

    std::map<int, std::string> devices;
    std::vector<RefusedPort> refusedEntries;
    int refreshes = 0;
};

}  // namespace vx::test
