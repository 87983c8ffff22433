#include "create/pipeline/CMediaFilesReadAgain.h"

#include "assets/core/CAsset.h"
#include "create/pipeline/BuildDigest.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackSubpic.h"

#include <algorithm>

CMediaFilesReadAgain::CMediaFilesReadAgain(const std::vector<CAsset*>& readAgain, const std::vector<CAsset*>& gone)
{
    for (const CAsset* asset : gone)
        if (asset)
            m_gone.push_back(asset->GetToken());
    for (const CAsset* asset : readAgain)
        if (asset)
            m_tokens.push_back(asset->GetToken());
    m_tokens.insert(m_tokens.end(), m_gone.begin(), m_gone.end());
}

void CMediaFilesReadAgain::ForgetGoneSources(CDvdProject& project) const
{
    if (m_gone.empty())
        return;
    const auto forget = [this](CDvdMenuObj* item) {
        CMenuItemVisualHost* host = item ? item->GetVisualHost() : nullptr;
        CMenuVisual* visual = host ? host->GetVisual() : nullptr;
        if (visual && std::find(m_gone.begin(), m_gone.end(), visual->GetToken()) != m_gone.end())
            visual->ForgetGoneSource();
    };
    for (POSITION pos = project.GetFirstMenuPosition(); pos;) {
        auto* menu = static_cast<CDvdMenu*>(project.GetNext(CDvdProject::TYPE_MENU, pos));
        forget(menu->GetBackground());
        for (POSITION at = menu->GetFirstItemPosition(); at;)
            forget(menu->GetNextItem(at));
    }
}

bool CMediaFilesReadAgain::Holds(const CAssetToken& token) const
{
    return !token.IsEmpty() && std::find(m_tokens.begin(), m_tokens.end(), token) != m_tokens.end();
}

bool CMediaFilesReadAgain::MadeFromOne(const CObject* object) const
{
    auto* any = const_cast<CObject*>(object);
    bool found = false;
    const auto look = [&](const CAssetToken& token) { found = found || Holds(token); };
    if (const auto* menu = dynamic_cast<const CDvdMenu*>(any)) {
        ForEachMenuFile(*menu, look);
    } else if (auto* item = dynamic_cast<CDvdMenuObj*>(any)) {
        VisitHostSources(item, look);
    } else if (const auto* track = dynamic_cast<const CDvdTrack*>(any)) {
        ForEachTrackFile(*track, look);
    } else if (const auto* mark = dynamic_cast<const CDvdTrackMark*>(any)) {
        // A mark shows its track's picture at its place.
        return mark->GetTrack() && MadeFromOne(mark->GetTrack());
    } else if (const auto* subtitle = dynamic_cast<const CDvdTrackSubpic*>(any)) {
        return subtitle->GetTrack() && MadeFromOne(subtitle->GetTrack());
    } else if (const auto* list = dynamic_cast<const CDvdPlayList*>(any)) {
        // Its length is its entries': tracks and chapter marks (a play list
        // among them is not followed, so one that holds itself ends).
        for (POSITION pos = list->GetHeadPosition(); pos && !found;) {
            const CDvdTgtProjObj* entry = list->GetNext(pos);
            if (dynamic_cast<const CDvdPlayList*>(entry) == nullptr)
                found = MadeFromOne(entry);
        }
    }
    return found;
}
