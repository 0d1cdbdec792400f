#pragma once
// Every write the window offers: the button, the registers' place in the request, the controls the
// values come from and how each is encoded. Each source gives one register; the request is the
// prefix followed by the registers, high byte first, all separated by single blanks.

#include <string>
#include <vector>

namespace vx {

enum class Encoder { Offset, Address, ListIndex };

struct WriteOperation {
    std::string button;
    std::string caption;
    std::string prefix;  // function, first register and (for function 16) count and byte count
    std::vector<std::string> sources;
    Encoder encoder;
    bool needsSelection = false;  // refuse, with a message, a list without a selection
};

const std::vector<WriteOperation>& WriteOperations();

// The two Reset buttons: they refill their panel and send nothing.
struct ResetOperation {
    std::string button;
    std::vector<std::string> targets;
    std::string text;  // for text boxes
    int index;         // for lists (-1: none)
};
const std::vector<ResetOperation>& ResetOperations();

}  // namespace vx
