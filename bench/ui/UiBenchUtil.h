#pragma once
// Timing helpers of the window benches: milliseconds of a steady-clock span
// and the median of a run's samples; a document that records nothing.

#include "core/state/CGlobalBinding.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace uibench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

/// The document a bench binds its project with: modifications go nowhere.
class NullDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return CString(); }
};

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace uibench
