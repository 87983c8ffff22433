#pragma once
// CVideoCutSink: passes on the first pictures of an MPEG-1 or MPEG-2 video
// elementary stream and drops the rest, so a video that breaks off inside a
// picture goes on a disc as far as it is whole. The stream is cut where the
// headers of the first picture past the count begin (its sequence header,
// GOP header or picture header, whichever comes first); a picture coded as
// two fields counts once. The count is in coding order: with B pictures the
// caller gives a count after which every picture shown earlier has come.

#include "core/files/CStreamSink.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>
#include <vector>

class CVideoCutSink : public CStreamSink {
public:
    /// `pictures` 0 or more; `next` not owned.
    CVideoCutSink(int pictures, CStreamSink* next);

    /// Starts over and opens the next sink.
    bool Open() override;
    /// False when the next sink refuses a block. Bytes after the cut are taken
    /// and dropped. The last three bytes of a block wait for the next one (they
    /// may begin the start code the stream is cut at).
    bool Write(const void* data, int count) override;
    /// Hands on the bytes still waiting, or after a cut a sequence end code, and
    /// closes the next sink.
    bool Close() override;

private:
    /// Takes one byte of the stream; true when it ends a start code the stream
    /// is cut at (the cut goes before that start code's three bytes).
    bool Take(BYTE byte);

    int m_pictures;
    CStreamSink* m_next;
    std::uint32_t m_last = 0xFFFFFFFF; // the last four bytes taken
    int m_extension = -1;    // bytes taken of a picture coding extension, -1 outside one
    int m_halves = 0;        // halves of pictures complete: two per frame picture, one per field
    int m_pictureHalves = 2; // of the picture being read
    bool m_inPicture = false;
    bool m_sawSlice = false;
    bool m_cut = false;
    bool m_endAtCut = false;  // the stream ends with a sequence end code of ours (it had none there)
    BYTE m_lastCode = 0xFF;   // the last start code's value
    std::vector<BYTE> m_held; // bytes taken but not handed on, at most three
    std::vector<BYTE> m_work;
};
