/*
 * Collects the tokens of media files that changed on disk and answers whether a project object
 * depends on one of them. The constructor merges the three groups into one list that MadeFromOne
 * searches, while the gone and the returned files also stay apart for the two methods that alter
 * menu pictures. Those methods and GoneSourceFiles share one walk over the project's menus,
 * backgrounds and items alike. MadeFromOne picks the file walk by the object's run-time type and
 * passes marks, subtitles and play lists on to the tracks behind them.
 */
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

CMediaFilesReadAgain::CMediaFilesReadAgain(const std::vector<CAsset*>& readAgain, const std::vector<CAsset*>& gone,
                                           const std::vector<CAssetToken>& returned)
    : m_returned(returned)
{
    for (const CAsset* asset : gone)
        if (asset)
            m_gone.push_back(asset->GetToken());
    for (const CAsset* asset : readAgain)
        if (asset)
            m_tokens.push_back(asset->GetToken());
    // The gone list must be filled before this merge: Holds searches m_tokens alone, so a token
    // missing here would leave its views without an answer.
    m_tokens.insert(m_tokens.end(), m_gone.begin(), m_gone.end());
    m_tokens.insert(m_tokens.end(), m_returned.begin(), m_returned.end());
}

namespace {

// Every menu picture of the project: the backgrounds and the items'.
template <class Visit>
void ForEachMenuVisual(CDvdProject& project, Visit visit)
{
    // An item may be null, have no visual host or have a host without a picture; each of these is
    // passed over, so the visitors get a real visual.
    const auto of = [&visit](CDvdMenuObj* item) {
        CMenuItemVisualHost* host = item ? item->GetVisualHost() : nullptr;
        if (CMenuVisual* visual = host ? host->GetVisual() : nullptr)
            visit(*visual);
    };
    for (POSITION pos = project.GetFirstMenuPosition(); pos;) {
        auto* menu = static_cast<CDvdMenu*>(project.GetNext(CDvdProject::TYPE_MENU, pos));
        of(menu->GetBackground());
        for (POSITION at = menu->GetFirstItemPosition(); at;)
            of(menu->GetNextItem(at));
    }
}

bool Among(const std::vector<CAssetToken>& tokens, const CAssetToken& token)
{
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

}  // namespace

void CMediaFilesReadAgain::ForgetGoneSources(CDvdProject& project) const
{
    if (m_gone.empty())
        return;
    ForEachMenuVisual(project, [this](CMenuVisual& visual) {
        if (Among(m_gone, visual.GetToken()))
            visual.ForgetGoneSource();
    });
}

std::vector<CAssetToken> CMediaFilesReadAgain::GoneSourceFiles(CDvdProject& project)
{
    std::vector<CAssetToken> files;
    ForEachMenuVisual(project, [&files](CMenuVisual& visual) {
        // Two menus that use the same lost picture give one token, since a token already in the
        // list is not added again.
        if (visual.IsSourceGone() && !visual.GetToken().IsEmpty() && !Among(files, visual.GetToken()))
            files.push_back(visual.GetToken());
    });
    return files;
}

void CMediaFilesReadAgain::ReviveReturnedSources(CDvdProject& project) const
{
    if (m_returned.empty())
        return;
    ForEachMenuVisual(project, [this](CMenuVisual& visual) {
        if (Among(m_returned, visual.GetToken()))
            visual.ReviveSource();
    });
}

bool CMediaFilesReadAgain::Holds(const CAssetToken& token) const
{
    // An empty token is refused before the search, so an object without a file does not match even
    // if an asset with an empty token got into the list.
    return !token.IsEmpty() && std::find(m_tokens.begin(), m_tokens.end(), token) != m_tokens.end();
}

bool CMediaFilesReadAgain::MadeFromOne(const CObject* object) const
{
    // The const is cast away because VisitHostSources is handed a non-const item. A null object
    // fails every cast below and gives false.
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
            // A null entry passes this test too, and the nested call then answers false for it.
            if (dynamic_cast<const CDvdPlayList*>(entry) == nullptr)
                found = MadeFromOne(entry);
        }
    }
    return found;
}
