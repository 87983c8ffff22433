/*
 * Turns each menu of a project into a VOB file and records its path in the map, reusing cached
 * work on two levels: the whole VOB, and the encoded picture alone. On a miss, BuildMenuVob makes
 * the video, the highlight subpictures and the sound in that order, then multiplexes them. Digests
 * taken before the work are compared with digests taken after it, so a product goes into the cache
 * only when its sources held still. Errors travel as step status codes, with zero for success, and
 * the step text carries the words shown to the user.
 */
#include "create/pipeline/CMenuBuildStep.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "create/CD3DMenuScene.h"
#include "create/CD3DRenderToBuffer.h"
#include "create/pipeline/BuildDigest.h"
#include "create/pipeline/CEncodeCache.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLDIBSection.h"
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelSubpicture.h"

#include <memory>

namespace {

CString Numbered(LPCTSTR format, int m)
{
    CString name;
    name.Format(format, m);
    return name;
}

} // namespace

int CMenuBuildStep::Run(CDvdProject& project, const CString& cacheFolder, CBuildPathMap& map, CEncodeCache& cache)
{
    int status = 0;
    int i = 0;
    // The counter moves on for a reused menu too, so file numbers follow the menu's place in the
    // project: with the first menu reused, the second has i = 1 and asks for "Menu2.vob".
    for (POSITION pos = project.GetFirstMenuPosition(); pos && status == 0; ++i) {
        auto* menu = static_cast<CDvdMenu*>(project.GetNext(CDvdProject::TYPE_MENU, pos));
        CString heading;
        heading.Format(CResString(kHeadingText), menu->GetName());
        SetConcern(kMenuConcernText, menu->GetName());
        if (!BeginHeading(heading))
            return Fail(kUserInterrupted);
        // Taken with the cache, which holds the file identities from the start of the build; the
        // check after the work leaves the cache out to see the files as they are by then.
        const CString digest = MenuDigest(*menu, &cache);
        CString file;
        if (CacheHit(cache, digest, 0, file)) {
            map.SetAt(menu, file);
            if (!BeginRow(kUnchangedText, menu->GetName()))
                return Fail(kUserInterrupted);
            LogText(1, kReusingText, file.GetString());
            EndRow();
            continue;
        }
        // The entry may still exist with a file that no longer fits. It goes before the work
        // starts, so a stop or failure part way does not leave it in the map.
        cache.Remove(digest, 0);
        status = BuildMenuVob(cacheFolder, *menu, i, map, cache);
        // The video encoding below names the file itself; this covers the same code coming from
        // another part of the menu, and the empty text test keeps words already set.
        if (status == MPEG_NO_VIDEO && GetStepText().IsEmpty())
            NameVideoWithoutPicture(*menu);
        if (status != 0)
            return Fail(status);
        if (MenuDigest(*menu) == digest) {
            cache.Add(digest, 0, map.Get(menu), true);
            continue;
        }
        // Made from a file that changed while the menu was made (its sound,
        // a moving background, a picture): it may hold part of each version,
        // so no disc is made of it.
        const CString changed = ChangedMenuSource(*menu, cache);
        // With a different digest but no changed source found, the build goes on with this VOB. It
        // is not cached, so the next build makes it again.
        if (!changed.IsEmpty())
            return Fail(FailChangedSource(changed));
    }
    return status;
}

// Keeps the first file that has a video interface but no video. The walk is not stopped early, so
// later sources return at once when a name is found. If none is found, the step text is the code's
// name alone.
void CMenuBuildStep::NameVideoWithoutPicture(const CDvdMenu& menu)
{
    CAssetManager& assets = CAssetManager::Instance();
    CString file;
    ForEachMenuPictureSource(menu, [&](const CAssetToken& token) {
        if (!file.IsEmpty() || token.IsEmpty())
            return;
        CAsset* asset = assets.GetAsset(token);
        auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
        if (video && !video->HasVideo())
            assets.GetFilePath(token, file, CAssetManager::PATH_FILE);
    });
    CString code;
    DvdErrGetName(MPEG_NO_VIDEO, code);
    if (file.IsEmpty()) {
        SetConcernedText(code);
        return;
    }
    CString words;
    words.Format(CResString(kVideoWithoutPictureText), file.GetString());
    SetConcernedText(words + u" (" + code + u")");
}

int CMenuBuildStep::BuildMenuVob(const CString& cacheFolder, CDvdMenu& menu, int index, CBuildPathMap& map,
                                 CEncodeCache& cache)
{
    // File names count menus from 1, while index counts from 0.
    const int m = index + 1;
    // The picture's name covers only what is drawn into it and for how long:
    // changed colours, highlights, targets or a sound of the same length keep
    // the encoded video.
    const CString digest = MenuVideoDigest(menu, &cache);

    CString video;
    if (CacheHit(cache, digest, 2, video)) {
        if (!BeginRow(kUnchangedText, menu.GetName()))
            return kUserInterrupted;
        LogText(1, kReusingText, video.GetString());
        EndRow();
    } else {
        cache.Remove(digest, 2);
        // The path that comes back is the one to use from here on, as it need not be the plain
        // "Menu%d.mpv" that was asked for.
        video = ClaimProductPath(cache, cacheFolder, Numbered(u"Menu%d.mpv", m));
        if (!BeginRow(kEncodingText, menu.GetName()))
            return kUserInterrupted;
        // A video that gives no picture is named before the file is.
        const auto encode = [&](const CString& part) {
            const int status = EncodeMenuVideo(menu, part);
            if (status == MPEG_NO_VIDEO && GetStepText().IsEmpty())
                NameVideoWithoutPicture(menu);
            return status;
        };
        if (const int status = WriteStream(CString(), video, encode))
            return status;
        LogText(1, kWroteText, video.GetString());
        EndRow();
        // A mismatch here only keeps the video out of the cache. Whether the build must fail is
        // decided in Run, which compares the digest of the whole menu.
        if (MenuVideoDigest(menu) == digest)
            cache.Add(digest, 2, video, true);
    }

    const int layers = menu.GetSubpicStreamCount();
    std::vector<CString> highlights;
    CString display;
    for (int k = 1; k <= layers; ++k) {
        CString name;
        // These names are not claimed or cached: the highlights are written afresh whenever the
        // VOB is made. For menu 1 with two layers the log shows the folder followed by
        // "[Menu1-1.sup,Menu1-2.sup]".
        name.Format(u"Menu%d-%d.sup", m, k);
        highlights.push_back(cacheFolder + name);
        if (!display.IsEmpty())
            display += u",";
        display += name;
    }
    if (layers > 1)
        display = u"[" + display + u"]";
    if (!BeginRow(kSubpicturesText))
        return kUserInterrupted;
    if (const int status = MakeMenuSubpictures(menu, highlights))
        return status;
    LogText(1, kWroteText, (cacheFolder + display).GetString());
    EndRow();

    if (!BeginRow(kMenuAudioText))
        return kUserInterrupted;
    CString audioFile;
    int audioType = 0;
    if (const int status = MakeMenuAudio(menu, cacheFolder, index, cache, audioFile, audioType))
        return status;
    EndRow();

    const CString file = ClaimProductPath(cache, cacheFolder, Numbered(u"Menu%d.vob", m));
    if (!BeginRow(kMultiplexingText, menu.GetName()))
        return kUserInterrupted;
    CMuxSession job;
    job.SetVideo(video.ToUtf8().c_str(), menu.IsStill());
    // Type 0 means a menu without sound, for which audioFile is empty and must not reach the
    // multiplexer.
    if (audioType != 0)
        job.AddAudio(audioFile.ToUtf8().c_str(), audioType);
    for (const CString& highlight : highlights)
        job.AddSubpicture(highlight.ToUtf8().c_str(), false);
    int rc = 0;
    // A status of zero or more is final and goes straight back to the caller. A negative one means
    // the multiplexer's own code in rc still has to be put into words.
    if (const int status = RunMultiplex(job, file, map, &menu, rc); status >= 0)
        return status;
    SetVarnelText(rc);
    return kVarnelError;
}

// Sorts the encoder's codes into step statuses. The step text is set only for the last group, so a
// user stop and a file error leave it as it was.
int CMenuBuildStep::EncoderStatus(int code)
{
    if (code == 0)
        return 0;
    if (code == VARNEL_USER_INTERRUPT)
        return kUserInterrupted;
    // A file the encoder could not write is named by WriteStream, with what
    // became of it (a full disk).
    if (code == VARNEL_WRITE_FILE_FAILURE || code == VARNEL_OPEN_FILE_FAILURE)
        return kWriteFileErr;
    SetVarnelText(code);
    return kVarnelError;
}

// A still menu is rendered into one bitmap and encoded from memory. A motion menu is encoded
// straight from the renderer, which must therefore outlive the encoder call, as must the scene
// added to it.
int CMenuBuildStep::EncodeMenuVideo(CDvdMenu& menu, const CString& file)
{
    const SIZE frame = MenuFrameSize(&menu);
    const bool pal = menu.GetPAL() != FALSE;
    const bool wide = menu.GetDisplayMode() != 0;
    if (menu.IsStill()) {
        PLDIBSection bitmap;
        if (const int status = RenderMenuToBitmap(menu, 720, frame.cy, bitmap))
            return status;
        return EncoderStatus(VarnelEncodeStill(bitmap.GetBits(), pal, wide, file.ToUtf8().c_str()));
    }
    CD3DRenderToBuffer renderer;
    CD3DMenuScene scene;
    scene.SetSource(&menu);
    // The NTSC rate is the exact fraction, about 29.97; a rounded value would drift from the frame
    // count over a long menu.
    const double fps = pal ? 25.0 : 30000.0 / 1001.0;
    int status = renderer.Open(SIZE{720, frame.cy}, fps, menu.GetVideoFrameCount(), 0xFFFFFFFF, SIZE{0, 0});
    if (status == 0)
        status = renderer.AddScene(&scene);
    if (status != 0)
        return status;
    return EncoderStatus(VarnelEncodeFrames(&renderer, pal, wide, file.ToUtf8().c_str(), this));
}

// Opens the renderer for a single frame at the size asked for, so the same drawing serves the
// still encoder at 720 wide and callers that want another size.
int CMenuBuildStep::RenderMenuToBitmap(CDvdMenu& menu, int width, int height, PLBmp& bitmap)
{
    CD3DRenderToBuffer renderer;
    CD3DMenuScene scene;
    scene.SetSource(&menu);
    int status = renderer.Open(SIZE{width, height}, 0.0, 1, 0xFFFFFFFF, SIZE{0, 0});
    if (status == 0)
        status = renderer.AddScene(&scene);
    if (status != 0)
        return status;
    // A bitmap that already has the right size, depth and alpha keeps its memory; any other is
    // made anew, because the read below writes four bytes a pixel over the full width and height.
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height || bitmap.GetBitsPerPixel() != 32 ||
        !bitmap.HasAlpha())
        bitmap.Create(width, height, 32, true);
    const int r = renderer.ReadFrame(bitmap.GetLineArray()[0], width, height, -width * 4, 0, 0);
    if (r != 0) {
        CString text;
        text.Format(CResString(kCannotReadPictureText), r);
        SetConcernedText(text);
        return kCannotDrawMenu;
    }
    return 0;
}

// Draws, codes and writes one file per display layer, where files[k] belongs to layer k. One pixel
// buffer serves all layers, each drawing replacing the last. The first failure ends the loop;
// files of earlier layers stay, as the multiplex is not reached.
int CMenuBuildStep::MakeMenuSubpictures(CDvdMenu& menu, const std::vector<CString>& files)
{
    const SIZE frame = MenuFrameSize(&menu);
    const bool pal = menu.GetPAL() != FALSE;
    // The first lines of the frame are left out of the picture: a 576-line PAL frame gives 573
    // rows, a 480-line one 478. The same offset is passed to ReadFrame so that the rows match the
    // frame.
    const int top = pal ? 3 : 2;
    const int rows = frame.cy - top;
    const int stride = 720 * 4;
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>(stride) * rows);
    // The highlight scene draws the shapes in the menu's key colours (it
    // recolours them from the reference colours when the keys differ): the
    // picture is cleared to key 0 and every pixel takes the value of the key
    // it is nearest to.
    COLORREF keys[4];
    for (int i = 0; i < 4; ++i)
        keys[i] = menu.GetNormalRGB(i);
    for (std::size_t k = 0; k < files.size(); ++k) {
        // The inner block ends the renderer and its scene before coding starts; the drawn pixels
        // live on in the buffer outside it.
        int f = 0;
        {
            CD3DRenderToBuffer renderer;
            CD3DHighlightScene scene;
            scene.SetSource(&menu);
            const SIZE projection = MenuLayerProjection(&menu, menu.GetStreamDisplayType(static_cast<int>(k)));
            int status = renderer.Open(SIZE{720, frame.cy}, 0.0, 1, ArgbOfColorref(keys[0]), projection);
            if (status == 0)
                status = renderer.AddScene(&scene);
            if (status != 0)
                return status;
            // The target is the buffer's last row and the stride is negative, so the top line
            // lands last and the picture is stored bottom-up. With 573 rows the first write goes
            // to byte 572 * 2880 = 1647360.
            f = renderer.ReadFrame(bitmap.data() + static_cast<std::size_t>(rows - 1) * stride, 720, rows, -stride,
                                   0, top);
        }
        if (f != 0) {
            SetVarnelText(f, true);
            return f == VARNEL_USER_INTERRUPT ? kUserInterrupted : kVarnelError;
        }
        std::unique_ptr<VarnelSubpicture> picture(VarnelSubpicture::Create(
            bitmap.data(), pal, 720, rows, keys[0], keys[1], keys[2], keys[3], -1, -1, -1.0));
        int c = picture ? 0 : VARNEL_OUT_OF_MEMORY;
        if (picture) {
            // Pixel value p carries normal colour p of group 0; the arguments
            // stand for the pixel values 0, 2, 3 and 1.
            picture->SetColors(menu.GetButtonColorIndex(0, 0, 0), menu.GetButtonColorIndex(0, 0, 2),
                               menu.GetButtonColorIndex(0, 0, 3), menu.GetButtonColorIndex(0, 0, 1));
            picture->SetContrast(menu.GetButtonContrast(0, 0, 0), menu.GetButtonContrast(0, 0, 2),
                                 menu.GetButtonContrast(0, 0, 3), menu.GetButtonContrast(0, 0, 1));
            VarnelSupWriter writer;
            c = writer.Open(PartName(files[k]).ToUtf8().c_str());
            if (c == 0)
                c = writer.WriteSubpicture(picture.get());
            // Close runs even after a failed open or write, and its own code counts only when
            // nothing failed before it, so the first cause is the one reported.
            const int closed = writer.Close();
            if (c == 0)
                c = closed;
        }
        // The finished part takes the real name only after a clean close. If that fails it counts
        // as a write failure and the part is dropped below like any other.
        if (c == 0 && !CommitPart(files[k]))
            c = VARNEL_WRITE_FILE_FAILURE;
        if (c != 0) {
            DropPart(files[k]);
            SetVarnelText(c, true);
            return c == VARNEL_USER_INTERRUPT ? kUserInterrupted : kVarnelError;
        }
        // Without a job there is no position to report. With one, a refused position means the
        // user stopped the build.
        if (GetJob() && !SetPos(100))
            return kUserInterrupted;
    }
    return 0;
}

// Gives the file and the multiplexer's type of the menu's sound. Success with type 0 means a
// silent menu: no sound chosen, or an asset without audio information. A failure after planning
// sets the type back to 0.
int CMenuBuildStep::MakeMenuAudio(CDvdMenu& menu, const CString& cacheFolder, int index, CEncodeCache& cache,
                                  CString& audioFile, int& audioType)
{
    audioFile.Empty();
    audioType = 0;
    const CAssetToken token = menu.GetAudio();
    if (token.IsEmpty())
        return 0;
    CAssetManager& assets = CAssetManager::Instance();
    CAsset* asset = assets.GetAsset(token);
    auto* audio = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    if (!audio)
        return 0;
    // An asset that offers video as well holds its sound inside an MPEG file, which the plan has
    // to know to choose between using, extracting and converting.
    const bool insideMpeg = asset->GetInterface(ASSET_CAP_MPEG_VIDEO) != nullptr;
    const CBuildAudioPlan plan = PlanAudioStream(audio, 0, insideMpeg);
    if (plan.status != 0) {
        CString path;
        assets.GetFilePath(token, path, CAssetManager::PATH_FILE);
        return FailBadAudio(path, plan.status);
    }
    audioType = plan.muxType;
    CString source;
    int status = SourcePath(token, source);
    // The multiplexer reads a source used as it is itself: one that is gone says so now.
    if (status == 0 && plan.action == CBuildAudioPlan::USE_SOURCE)
        status = CheckSource(source);
    if (status != 0) {
        audioType = 0;
        return status;
    }
    if (plan.action == CBuildAudioPlan::USE_SOURCE) {
        audioFile = source;
        LogText(1, kUsingText, audioFile.GetString());
        return 0;
    }
    CString name;
    name.Format(u"Menu%d.%s", index + 1, plan.extension);
    // A source's stream extracted for a track may carry this name too.
    audioFile = ClaimProductPath(cache, cacheFolder, name);
    // The name is read back from the claimed path because that may differ from the one asked for,
    // and the log should show the file really written.
    name = CPathString(audioFile).GetFileName();
    const bool extract = plan.action == CBuildAudioPlan::EXTRACT;
    LogText(0, extract ? kExtractingText : kConvertingText, name.GetString());
    status = WriteAudioStream(audio, 0, extract, source, audioFile);
    if (status != 0) {
        audioType = 0;
        return status;
    }
    LogText(1, kWroteText, audioFile.GetString());
    return 0;
}
