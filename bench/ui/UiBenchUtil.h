#pragma once
// Timing helpers of the window benches: milliseconds of a steady-clock span
// and the median of a run's samples.

#include <algorithm>
#include <chrono>
#include <vector>

namespace uibench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace uibench
