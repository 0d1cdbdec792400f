#pragma once
#include <string>

namespace vx {

// The system shell's "open this with its default handler" service.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const std::string& file, const std::string& directory, int showCommand) = 0;
};

}  // namespace vx
