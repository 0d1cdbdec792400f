#include "core/Calibration.h"

#include <algorithm>
#include <cmath>

#include "codec/RoundHalfEven.h"
#include "module/Values.h"

namespace vx {

OffsetProposal ProposeOffset(int currentOffsetTenths, double meanTenths, double referenceTenths)
{
    OffsetProposal proposal;
    proposal.currentTenths = currentOffsetTenths;
    proposal.correctionTenths = referenceTenths - meanTenths;
    const double proposed = RoundHalfEven(currentOffsetTenths + proposal.correctionTenths);
    // Far outside any 16-bit value is as much out of range as just outside.
    const double clamped = std::clamp(proposed, -1e6, 1e6);
    proposal.proposedTenths = static_cast<int>(clamped);
    proposal.inModuleRange = std::isfinite(proposed) && OffsetInModuleRange(proposal.proposedTenths);
    return proposal;
}

}  // namespace vx
