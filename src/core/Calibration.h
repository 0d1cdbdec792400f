#pragma once
// The arithmetic of calibrating a channel against a reference: the offset that would make the mean
// of a run of readings (ReadingStats) equal the reference.

#include "core/ReadingStats.h"

namespace vx {

struct OffsetProposal {
    int currentTenths = 0;
    int proposedTenths = 0;      // rounded to a whole tenth, half to even
    double correctionTenths = 0;  // reference - mean, unrounded
    bool inModuleRange = false;
};

// new offset = current offset + (reference - mean): a channel that reads 23.46 °C on average
// against a 25.00 °C reference with offset 0.0 gets 0.0 + (250 - 234.6) = 15.4 → 15 tenths, 1.5 °C.
OffsetProposal ProposeOffset(int currentOffsetTenths, double meanTenths, double referenceTenths);

}  // namespace vx
