#pragma once
// Every read the window offers: the button that starts it, its pending code, the request it sends,
// the controls it blanks first, and how the reply is decoded into which controls.

#include <string>
#include <vector>

#include "console/Decoders.h"

namespace vx {

struct ReadOperation {
    std::string button;
    std::string caption;
    int code;
    std::string hexTemplate;
    std::vector<std::string> blanked;
    Decoder decoder;
    std::vector<std::string> targets;  // in register order
};

const std::vector<ReadOperation>& ReadOperations();

// The operation whose pending code this is; none for 0, -1 and codes without a decoder.
const ReadOperation* ReadOperationForCode(int code);

}  // namespace vx
