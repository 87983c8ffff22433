#include "create/pipeline/BuildDigest.h"

#include "assets/core/CAssetManager.h"
#include "core/md5/MD5.h"
#include "create/pipeline/CEncodeCache.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CVisualSource.h"
#include "model/menus/CWidget.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"

CString MediaIdentity(const CAssetToken& token)
{
    CString path;
    CString identity;
    if (token.IsEmpty() || CAssetManager::Instance().GetFilePath(token, path, CAssetManager::PATH_FILE) != 0)
        return identity;
    if (!CEncodeCache::GetIdentity(path, nullptr, identity))
        identity.Empty();
    return identity;
}

void AddMediaIdentity(MD5& digest, const CAssetToken& token)
{
    if (token.IsEmpty())
        return;
    CString identity = MediaIdentity(token);
    if (identity.IsEmpty())
        identity = token.GetPath();
    digest.AddString(identity);
}

CString TrackDigest(const CDvdTrack& track)
{
    MD5 digest(0);
    track.AddToDigest(digest);
    AddMediaIdentity(digest, track.GetVideo());
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        AddMediaIdentity(digest, track.GetAudio(stream, slot));
    }
    for (int s = 0; s < CDvdTrack::kSubpicStreams; ++s) {
        const CPtrList* list = track.GetSubpicList(s);
        for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
            const auto* subpic = static_cast<const CDvdTrackSubpic*>(list->GetNext(pos));
            AddMediaIdentity(digest, subpic->GetImageToken());
        }
    }
    return digest.GetHexDigest();
}

namespace {

// The media files an item's picture is made of.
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

} // namespace

void ForEachMenuPictureSource(const CDvdMenu& menu, const std::function<void(const CAssetToken&)>& visit)
{
    visit(const_cast<CDvdMenu&>(menu).GetWidget().GetToken());
    VisitHostSources(const_cast<CDvdMenuBackgnd*>(menu.GetBackground()), visit);
    for (POSITION pos = menu.GetFirstItemPosition(); pos;)
        VisitHostSources(menu.GetNextItem(pos), visit);
}

CString MenuDigest(const CDvdMenu& menu)
{
    MD5 digest(0);
    menu.AddToDigest(digest);
    AddMediaIdentity(digest, menu.GetAudio());
    const auto add = [&](const CAssetToken& token) { AddMediaIdentity(digest, token); };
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

CString MenuVideoDigest(const CDvdMenu& menu)
{
    MD5 digest(0);
    menu.AddVideoToDigest(digest);
    ForEachMenuPictureSource(menu, [&](const CAssetToken& token) { AddMediaIdentity(digest, token); });
    return digest.GetHexDigest();
}
