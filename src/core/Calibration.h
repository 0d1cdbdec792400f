#pragma once
// The arithmetic of calibrating a channel against a reference: the mean and spread of a run of
// readings, and the offset that would make the mean equal the reference.

#include <cstddef>
#include <vector>

namespace vx {

// Readings in tenths. An open sensor's reading (-2048) is counted apart and kept out of the rest.
struct ReadingStats {
    std::size_t count = 0;   // readings that are temperatures
    std::size_t faults = 0;  // open-sensor readings
    double meanTenths = 0;
    int minTenths = 0;
    int maxTenths = 0;
    int spreadTenths() const { return maxTenths - minTenths; }
};

ReadingStats SummarizeReadings(const std::vector<int>& tenths);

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
