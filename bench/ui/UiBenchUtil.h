#pragma once
// Timing helpers of the window benches: milliseconds of a steady-clock span
// and the median of a run's samples; a document that records nothing; the
// program's texts, without which a bench stops.

#include "core/state/CGlobalBinding.h"
#include "platform/lang/CLangModule.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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

/// Loads the program's texts from beside the bench, where tq_resources puts
/// them. Without them the windows measured lay out other (empty) labels and
/// the figures mean nothing, so the bench stops with a message and status 2.
inline void LoadTextsOrExit()
{
    const std::string path = (QCoreApplication::applicationDirPath() + "/thornquaileENU.res").toStdString();
    if (!CLangModule::Get().LoadFile(path)) {
        std::fprintf(stderr, "cannot load the program's texts: %s; build the tq_resources target first\n",
                     CLangModule::Get().GetLastError().c_str());
        std::exit(2);
    }
}

}  // namespace uibench
