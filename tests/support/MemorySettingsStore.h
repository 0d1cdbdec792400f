/*
 * Keeps every value in one map keyed by (application, section, key): read gives the default for
 * any triple never written, and write overwrites in place while counting each call in `writes`.
 */
#pragma once
#include <map>
#include <string>
#include <tuple>

#include "platform/SettingsStore.h"

namespace vx::test {

// A settings store in memory, keyed by application, section and key.
class MemorySettingsStore : public SettingsStore {
public:
    std::string read(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& defaultValue) override
    {
        const auto it = values.find({app, section, key});
        return it == values.end() ? defaultValue : it->second;
    }
    void write(const std::string& app, const std::string& section, const std::string& key,
               const std::string& value) override
    {
        values[{app, section, key}] = value;
        ++writes;
    }
    std::vector<std::string> keys(const std::string& app, const std::string& section) override
    {
        std::vector<std::string> result;
        // Walks the whole map; as the tuples sort by application, then section, then key, the keys
        // come out in ascending order, each once.
        for (const auto& [k, v] : values) {
            if (std::get<0>(k) == app && std::get<1>(k) == section)
                result.push_back(std::get<2>(k));
        }
        return result;
    }

    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
    int writes = 0;
};

}  // namespace vx::test
