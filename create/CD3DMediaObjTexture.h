#pragma once
// A texture source whose pixels are one frame of an MPEG video, chosen from
// the clock's current frame.
//
// This is the still stand-in: Load shows the frame the clock's current frame
// maps to and starts no decoder thread, so StartThread and StopThread do
// nothing; Update uploads again when the computed frame changed. The decoder
// thread that follows the clock replaces it.

#include "create/CD3DTextureSource.h"

class CD3DClock;
class CMpegVideo;

class CD3DMediaObjTexture : public CD3DTextureSource {
public:
    CD3DMediaObjTexture(IDirect3DDevice8* device, CD3DClock* clock);
    ~CD3DMediaObjTexture() override;

    /// Texture of the frame size, range, first frame, coordinates for dest.
    int Load(CMpegVideo* video, int start, int end, int loopOffset, double duration_s, SIZE dest, int fitMode,
             int mask, float zoom, POINT offset);
    void SetRange(int start, int end, int loopOffset, double duration_s);
    /// Uploads the frame for the clock's current frame when it changed.
    int Update();
    int StartThread();
    void StopThread();

private:
    CD3DClock* m_pClock;
    CMpegVideo* m_pVideo = nullptr;
    CCriticalSection m_rangeLock;  // guards clock, range and rate
    int m_start = 0;
    int m_length = 1;
    int m_loopOffset = 0;
    double m_rate = 0.0;  // video frames per clock frame
    int m_lastFrame = -1;
};
