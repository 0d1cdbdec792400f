#pragma once
#include <string>
#include <vector>

namespace vx {

// The per-user application settings store: text values under application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string read(const std::string& app, const std::string& section, const std::string& key,
                             const std::string& defaultValue) = 0;
    virtual void write(const std::string& app, const std::string& section, const std::string& key,
                       const std::string& value) = 0;
    // The keys present in a section, in no particular order.
    virtual std::vector<std::string> keys(const std::string& app, const std::string& section) = 0;
};

}  // namespace vx
