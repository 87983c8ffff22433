#pragma once
// Sinks and a progress receiver that the audio tests watch.

#include "core/files/CStreamSink.h"
#include "core/tasks/CProgressTask.h"

#include <cstdint>
#include <vector>

namespace audiotest {

/// Keeps what it is written; can refuse its n-th write or fail at close.
class MemorySink : public CStreamSink {
public:
    bool Open() override
    {
        opened = true;
        return openResult;
    }
    bool Write(const void* data, int count) override
    {
        ++writes;
        if (writes == refuseWrite)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        this->data.insert(this->data.end(), bytes, bytes + count);
        return true;
    }
    bool Close() override
    {
        closed = true;
        return closeResult;
    }

    std::vector<std::uint8_t> data;
    int writes = 0;
    int refuseWrite = -1;
    bool openResult = true;
    bool closeResult = true;
    bool opened = false;
    bool closed = false;
};

/// Records each position; answers "stop" from the `stopAt`-th report on.
class RecordingTask : public CProgressTask {
public:
    BOOL SetProgress(int position) override
    {
        positions.push_back(position);
        return stopAt < 0 || static_cast<int>(positions.size()) < stopAt;
    }
    std::vector<int> positions;
    int stopAt = -1;

protected:
    int Run() override { return 0; }
};

} // namespace audiotest
