#include "create/pipeline/BuildDigest.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/md5/MD5.h"
#include "create/pipeline/CEncodeCache.h"
#include "create/pipeline/CTrackBuildStep.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CVisualSource.h"
#include "model/menus/CWidget.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"

CString MediaIdentity(const CAssetToken& token, const CEncodeCache* taken)
{
    CString path;
    CString identity;
    if (token.IsEmpty() || CAssetManager::Instance().GetFilePath(token, path, CAssetManager::PATH_FILE) != 0)
        return identity;
    if (taken && taken->TakenIdentity(path, identity))
        return identity;
    if (!CEncodeCache::GetIdentity(path, nullptr, identity))
        identity.Empty();
    return identity;
}

void AddMediaIdentity(MD5& digest, const CAssetToken& token, const CEncodeCache* taken)
{
    if (token.IsEmpty())
        return;
    CString identity = MediaIdentity(token, taken);
    if (identity.IsEmpty())
        identity = token.GetPath();
    digest.AddString(identity);
}

namespace {

// The media files a track is made of: its video, audio slots and picture
// subtitles, in this order (empty tokens too).
void ForEachTrackSource(const CDvdTrack& track, const std::function<void(const CAssetToken&)>& visit)
{
    visit(track.GetVideo());
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        visit(track.GetAudio(stream, slot));
    }
    for (int s = 0; s < CDvdTrack::kSubpicStreams; ++s) {
        const CPtrList* list = track.GetSubpicList(s);
        for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;)
            visit(static_cast<const CDvdTrackSubpic*>(list->GetNext(pos))->GetImageToken());
    }
}

bool HasTextSubtitles(const CDvdTrack& track)
{
    for (int s = 0; s < CDvdTrack::kSubpicStreams; ++s) {
        const CPtrList* list = track.GetSubpicList(s);
        for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;)
            if (static_cast<const CDvdTrackSubpic*>(list->GetNext(pos))->GetMode() != CDvdTrackSubpic::MODE_PICTURE)
                return true;
    }
    return false;
}

} // namespace

CString TrackDigest(const CDvdTrack& track, const CEncodeCache* taken)
{
    MD5 digest(0);
    track.AddToDigest(digest);
    // Text subtitles are placed inside the preferences' TV-safe area, so its
    // size decides where they stand in the track's VOB.
    if (HasTextSubtitles(track))
        digest.AddInt(CGlobal::Instance().GetSettingInt(CGlobal::SETTING_TVSAFE));
    // Each stream the VOB is multiplexed from is kept under its source's
    // identity: the sources' identities name the streams too.
    ForEachTrackSource(track, [&](const CAssetToken& token) { AddMediaIdentity(digest, token, taken); });
    // A sound of the track's own video file is placed in the VOB by the
    // file's time stamps, read from the whole file when the VOB is made; as
    // the file's identity is in the digest, only the way of placing it is
    // added. Placing it by the start alone made VOBs whose joined parts play
    // out of step: theirs are made again.
    constexpr int kSoundPlacing = 2; // 1: by the start read from the file's first 16 MB
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        if (track.HasOwnSound(slot)) {
            digest.AddInt(slot);
            digest.AddInt(kSoundPlacing);
        }
    }
    return digest.GetHexDigest();
}

namespace {

// The file of the first token visit hands whose identity differs from the taken one.
CString FirstChanged(const std::function<void(const std::function<void(const CAssetToken&)>&)>& forEach,
                     const CEncodeCache& taken)
{
    CString changed;
    forEach([&](const CAssetToken& token) {
        if (!changed.IsEmpty() || token.IsEmpty() || MediaIdentity(token, &taken) == MediaIdentity(token))
            return;
        // The file whose identity is taken: a zip member's archive.
        CAssetManager& assets = CAssetManager::Instance();
        if (assets.GetFilePath(token, changed, CAssetManager::PATH_FILE) != 0 || changed.IsEmpty())
            changed = assets.ExpectedPath(token);
    });
    return changed;
}

} // namespace

CString ChangedTrackSource(const CDvdTrack& track, const CEncodeCache& taken)
{
    return FirstChanged([&](const auto& visit) { ForEachTrackSource(track, visit); }, taken);
}

CString ChangedMenuSource(const CDvdMenu& menu, const CEncodeCache& taken)
{
    return FirstChanged(
        [&](const auto& visit) {
            visit(menu.GetAudio());
            ForEachMenuPictureSource(menu, visit);
        },
        taken);
}

void VisitHostSources(CDvdMenuObj* item, const std::function<void(const CAssetToken&)>& visit)
{
    CMenuItemVisualHost* host = item ? item->GetVisualHost() : nullptr;
    if (!host)
        return;
    if (CMenuVisual* visual = host->GetVisual())
        visit(visual->GetToken());
    if (CWidget* widget = host->GetWidget())
        visit(widget->GetToken());
}

void ForEachMenuPictureSource(const CDvdMenu& menu, const std::function<void(const CAssetToken&)>& visit)
{
    visit(const_cast<CDvdMenu&>(menu).GetWidget().GetToken());
    VisitHostSources(const_cast<CDvdMenuBackgnd*>(menu.GetBackground()), visit);
    for (POSITION pos = menu.GetFirstItemPosition(); pos;)
        VisitHostSources(menu.GetNextItem(pos), visit);
}

CString MenuDigest(const CDvdMenu& menu, const CEncodeCache* taken)
{
    MD5 digest(0);
    menu.AddToDigest(digest);
    // The VOB is multiplexed from this encoded video: a sound that sets the
    // menu's length gives another video, and so another VOB.
    digest.AddString(MenuVideoDigest(menu, taken));
    AddMediaIdentity(digest, menu.GetAudio(), taken);
    const auto add = [&](const CAssetToken& token) { AddMediaIdentity(digest, token, taken); };
    add(const_cast<CDvdMenu&>(menu).GetWidget().GetToken());
    VisitHostSources(const_cast<CDvdMenuBackgnd*>(menu.GetBackground()), add);
    for (POSITION pos = menu.GetFirstItemPosition(); pos;) {
        CDvdMenuObj* item = menu.GetNextItem(pos);
        VisitHostSources(item, add);
        if (auto* button = dynamic_cast<CDvdMenuButton*>(item)) {
            digest.AddInt(button->GetHiliteMode());
            digest.AddInt(button->GetHiliteWidth());
            if (CVisualSource* shape = button->GetHiliteShape())
                shape->AddToDigest(digest);
        }
    }
    return digest.GetHexDigest();
}

CString MenuVideoDigest(const CDvdMenu& menu, const CEncodeCache* taken)
{
    MD5 digest(0);
    menu.AddVideoToDigest(digest);
    ForEachMenuPictureSource(menu, [&](const CAssetToken& token) { AddMediaIdentity(digest, token, taken); });
    return digest.GetHexDigest();
}

std::set<CString> TrackStreamNames(CDvdTrack& track)
{
    CAssetManager& assets = CAssetManager::Instance();
    std::set<CString> names;
    CString path;
    if (!track.GetVideo().IsEmpty() && assets.GetFilePath(track.GetVideo(), path, CAssetManager::PATH_EXTRACT) == 0)
        names.insert(path);
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        const CAssetToken token = track.GetAudio(stream, slot);
        if (!token.IsEmpty() && assets.GetFilePath(token, path, CAssetManager::PATH_EXTRACT) == 0)
            names.insert(TrackAudioKey(track, token, path, stream));
    }
    return names;
}

std::set<CString> ProjectFiles(CDvdProject& project)
{
    CAssetManager& assets = CAssetManager::Instance();
    std::set<CString> files;
    const auto add = [&](const CAssetToken& token) {
        if (token.IsEmpty())
            return;
        for (int kind : {CAssetManager::PATH_FILE, CAssetManager::PATH_EXTRACT}) {
            CString path;
            if (assets.GetFilePath(token, path, kind) == 0 && !path.IsEmpty())
                files.insert(path);
        }
    };
    for (POSITION pos = project.GetFirstTrackPosition(); pos;)
        ForEachTrackFile(*static_cast<CDvdTrack*>(project.GetNext(CDvdProject::TYPE_TRACK, pos)), add);
    for (POSITION pos = project.GetFirstMenuPosition(); pos;)
        ForEachMenuFile(*static_cast<CDvdMenu*>(project.GetNext(CDvdProject::TYPE_MENU, pos)), add);
    return files;
}

void ForEachTrackFile(const CDvdTrack& track, const std::function<void(const CAssetToken&)>& visit)
{
    ForEachTrackSource(track, visit);
    // The subtitle files its text subtitles came from: the project reads
    // them again when it is a description opened anew.
    for (int s = 0; s < CDvdTrack::kSubpicStreams; ++s)
        visit(track.GetSubtitleSource(s));
}

void ForEachMenuFile(const CDvdMenu& menu, const std::function<void(const CAssetToken&)>& visit)
{
    visit(menu.GetAudio());
    ForEachMenuPictureSource(menu, visit);
}
