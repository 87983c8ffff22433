#pragma once
// What the drawables share: the quad's vertex records, the fan over a
// rectangle, the texture-source factory of the item layers and the text
// placement. Kept inside create/.

#include "create/CD3DTextureSource.h"
#include "platform/d3d8/D3D8.h"

class CD3DClock;
class CImageSource;
class CLayeredImage;
class CMpegVideo;
class CDvdText;

namespace d3ddraw {

constexpr DWORD kFvfColour = 0x142;  // position, diffuse, one coordinate pair
constexpr DWORD kFvfPicture = 0x242; // two pairs
constexpr DWORD kFvfThree = 0x342;   // three pairs

struct StageCoords {
    float uMin = 0, vMax = 0, uMax = 0, vMin = 0;
};

/// Draws one fan over the centred rectangle (upper-left, upper-right,
/// lower-right, lower-left at z = 1.0) with pairs coordinate sets; the
/// format is 0x42 + pairs x 0x100.
HRESULT DrawFan(IDirect3DDevice8* device, const RECT& rect, DWORD diffuse, const StageCoords* coords, int pairs);
/// The same over a rectangle of fractional edges (left, top, right, bottom).
HRESULT DrawFan(IDirect3DDevice8* device, const float (&edges)[4], DWORD diffuse, const StageCoords* coords,
                int pairs);
/// COLOROP and ALPHAOP DISABLE on stage.
void DisableStage(IDirect3DDevice8* device, DWORD stage);

/// Width and height of a rectangle, whatever its orientation.
SIZE RectSize(const RECT& rect);

// New loaded sources (out stays null on failure, which comes back).
int MakeImageSource(IDirect3DDevice8* device, CImageSource* image, SIZE dest, int fitMode, int mask, float zoom,
                    POINT offset, CD3DTextureSource*& out);
int MakeLayerSource(IDirect3DDevice8* device, CLayeredImage* layered, LPCTSTR layerName, SIZE dest, int fitMode,
                    int mask, float zoom, POINT offset, CD3DTextureSource*& out);
/// The pictures of a video that are shown (its used part, CMpegVideo::GetFrameCount: those
/// before a cut inside a picture or a change of the picture's format). Asks for the video's
/// index first, since only a whole read of the file finds either; -1 when it cannot be had.
int UsedFrameCount(CMpegVideo& video);
/// end = start + 1: a still of that frame; else a video texture on clock.
int MakeVideoSource(IDirect3DDevice8* device, CD3DClock* clock, CMpegVideo* video, int start, int end,
                    int loopOffset, double duration_s, SIZE dest, int fitMode, int mask, float zoom, POINT offset,
                    CD3DTextureSource*& out);

/// The text quad's rectangle: the text's extent centred on the item
/// rectangle (centred, y up), moved by offset (x right, y down).
RECT PlaceText(const RECT& item, const RECT& textExtent, POINT offset);

}  // namespace d3ddraw
