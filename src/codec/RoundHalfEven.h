#pragma once
#include <cmath>

namespace vx {

// Nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4, -2.5 → -2).
inline double RoundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace vx
