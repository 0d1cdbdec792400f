#pragma once
#include <string>
#include <utility>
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
    // Every key of a section with its value, in no particular order. A store that reads a file
    // reads it once here, however many keys the section has.
    virtual std::vector<std::pair<std::string, std::string>> entries(const std::string& app, const std::string& section)
    {
        std::vector<std::pair<std::string, std::string>> result;
        for (std::string& key : keys(app, section)) {
            std::string value = read(app, section, key, "");
            result.emplace_back(std::move(key), std::move(value));
        }
        return result;
    }
};

}  // namespace vx
