#pragma once
// CDemuxSink: where the program-stream scanner delivers the payload of the streams it is
// asked for; CCurrentStreamSink: one that follows the scanner's current stream;
// CStreamExtractSink: the sink that writes one elementary stream to an output.

#include "platform/mfc/WinTypes.h"

#include <cstdint>

class CStreamSink;

class CDemuxSink {
public:
    CDemuxSink() = default;
    virtual ~CDemuxSink() = default;
    CDemuxSink(const CDemuxSink&) = delete;
    CDemuxSink& operator=(const CDemuxSink&) = delete;

    /// The stream that the staged data belongs to; false when there is none yet.
    virtual bool GetCurrentStream(int& id, int& subId) = 0;
    virtual void SetCurrentStream(int id, int subId) = 0;
    /// True when the sub-streams of private stream 1 are to be told apart.
    virtual bool WantsSubstreams() = 0;
    /// True when the stream's data is wanted; subId -1 asks for the stream as a whole.
    virtual bool Accept(int id, int subId) = 0;
    /// A block of payload of one stream. 0, or a status code that ends the scan with it.
    virtual int Data(const BYTE* bytes, int count, int id, int subId) = 0;
    /// The header bytes of an AC-3, DTS or LPCM sub-stream packet (fewer when the packet
    /// is shorter than the header).
    virtual void SubstreamHeader(int subId, const BYTE* bytes, int count) = 0;
    /// True while the sink wants the time stamps of the stream's packets
    /// (PacketTime); subId as Accept is asked. Asked of every packet that
    /// carries one, so it should answer quickly.
    virtual bool WantsTimes(int id, int subId)
    {
        (void)id, (void)subId;
        return false;
    }
    /// The presentation time stamp (90 kHz, 33 bits) of a packet of a stream
    /// whose times are wanted: the time of the first access unit that starts
    /// in it. Given before the packet's payload, once all of the stream's
    /// payload before it has reached Data. 0, or a code that ends the scan.
    virtual int PacketTime(int id, int subId, std::int64_t pts)
    {
        (void)id, (void)subId, (void)pts;
        return 0;
    }
    /// True when the sink wants each pack's system clock reference (PackTime).
    virtual bool WantsPackTimes() { return false; }
    /// The system clock reference of a pack (90 kHz, 33 bits), given before
    /// any packet of the pack. 0, or a code that ends the scan.
    virtual int PackTime(std::int64_t scr)
    {
        (void)scr;
        return 0;
    }
};

/// The stream the staged data belongs to, as the scanner sets it.
struct CDemuxCurrentStream {
    int id = -1;
    int subId = -1;
    bool Get(int& outId, int& outSubId) const
    {
        outId = id;
        outSubId = subId;
        return id != -1;
    }
    void Set(int newId, int newSubId)
    {
        id = newId;
        subId = newSubId;
    }
};

/// A sink that follows the scanner's current stream.
class CCurrentStreamSink : public CDemuxSink {
public:
    bool GetCurrentStream(int& id, int& subId) override { return m_current.Get(id, subId); }
    void SetCurrentStream(int id, int subId) override { m_current.Set(id, subId); }

protected:
    CDemuxCurrentStream m_current;
};

class CStreamExtractSink : public CDemuxSink {
public:
    /// `output` is not owned. A stream id of -1 takes the first video stream met.
    CStreamExtractSink(int streamId, int subId, CStreamSink* output);

    bool GetCurrentStream(int& id, int& subId) override;
    void SetCurrentStream(int, int) override {}
    bool WantsSubstreams() override { return m_subId >= 0; }
    bool Accept(int id, int subId) override;
    /// 201 when the output refuses the block.
    int Data(const BYTE* bytes, int count, int id, int subId) override;
    void SubstreamHeader(int, const BYTE*, int) override {}

private:
    int m_streamId;
    int m_subId;
    CStreamSink* m_output;
};
