#include "assets/mpeg/SubpictureStreams.h"

#include "assets/mpeg/CDemuxSink.h"
#include "assets/mpeg/StreamScanner.h"

namespace {

constexpr int kPrivateStream1 = 0xBD;
constexpr int kFirstSubpicture = 0x20;
constexpr int kLastSubpicture = 0x3F;

// Takes no payload: it only notes the sub-stream ids of private stream 1 that the scanner
// reads from each packet, so the scan skips every payload byte.
class CSubpictureIdSink final : public CDemuxSink {
public:
    explicit CSubpictureIdSink(std::uint32_t& mask) : m_mask(mask) {}

    bool GetCurrentStream(int&, int&) override { return false; }
    void SetCurrentStream(int, int) override {}
    bool WantsSubstreams() override { return true; }
    bool Accept(int id, int subId) override
    {
        if (id != kPrivateStream1)
            return false;
        if (subId == -1)
            return true; // the scanner reads the sub-stream id next
        if (subId >= kFirstSubpicture && subId <= kLastSubpicture)
            m_mask |= 1u << (subId - kFirstSubpicture);
        return false;
    }
    int Data(const BYTE*, int, int, int) override { return 0; }
    void SubstreamHeader(int, const BYTE*, int) override {}

private:
    std::uint32_t& m_mask;
};

} // namespace

int ScanSubpictureStreams(LPCTSTR path, std::uint32_t& mask, CProgressTask* progress)
{
    mask = 0;
    CSubpictureIdSink sink(mask);
    return ScanStream(path, 0, &sink, progress);
}
