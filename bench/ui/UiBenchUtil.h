#pragma once
// What the window benches share beside bench/BenchSupport.h: a document that
// records nothing; the program's texts, without which a bench stops.

#include "bench/BenchSupport.h"
#include "core/state/CGlobalBinding.h"
#include "platform/lang/CLangModule.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace uibench {

using bench::Clock;
using bench::Median;
using bench::Ms;

/// The document a bench binds its project with: modifications go nowhere.
class NullDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return CString(); }
};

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
