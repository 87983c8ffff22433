#pragma once
// CMenuBuildStep: the second step of a build. For every menu of the project
// copy it delivers "Menu%d.vob" in the cache folder: the file of an earlier
// build when the menu did not change, else the menu rendered off screen and
// encoded ("Menu%d.mpv": one picture for a still menu, every frame for a
// motion menu; reused while the picture does not change), one highlight
// subpicture per display layer ("Menu%d-%d.sup"), the menu audio (copied,
// converted or taken from its own place) and the multiplex of all of them.
// Without a job it renders menu pictures for the wizard and the DVD map.
//
// Codes: 105 stopped, 601 encoding, highlight writing or the multiplexer
// failed ("(Varnel:%d) %s"), 602 menu audio of another format, 811 the menu
// picture cannot be read back (text 392); the renderer's, the audio source's
// and the converter's codes.
//
// The screen saver is left alone: off-screen rendering here needs no screen.

#include "create/pipeline/CBuildStep.h"

#include <vector>

class CDvdMenu;
class PLBmp;

class CMenuBuildStep : public CBuildStep {
public:
    static constexpr UINT kVideoWithoutPictureText = 733;

    explicit CMenuBuildStep(CBuildTask* job = nullptr) : CBuildStep(job) {}

    int Run(CDvdProject& project, const CString& cacheFolder, CBuildPathMap& map, CEncodeCache& cache) override;
    int BuildMenuVob(const CString& cacheFolder, CDvdMenu& menu, int index, CBuildPathMap& map, CEncodeCache& cache);
    /// The menu's first picture at width x height into bitmap (made 32-bit
    /// with alpha at that size when it is not); 0, the renderer's code, or 811.
    int RenderMenuToBitmap(CDvdMenu& menu, int width, int height, PLBmp& bitmap);

private:
    int EncodeMenuVideo(CDvdMenu& menu, const CString& file);
    int MakeMenuSubpictures(CDvdMenu& menu, const std::vector<CString>& files);
    int MakeMenuAudio(CDvdMenu& menu, const CString& cacheFolder, int index, CEncodeCache& cache, CString& audioFile,
                      int& audioType);
    /// The encoder's code as a step status: 0, 105, 201 for a file it could
    /// not write (WriteStream words it), or 601 with its name.
    int EncoderStatus(int code);
    /// Step text for MPEG_NO_VIDEO: the menu and the first of its videos that
    /// gives no picture (text 733), then the code's name.
    void NameVideoWithoutPicture(const CDvdMenu& menu);
};
