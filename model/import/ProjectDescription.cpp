#include "model/import/ProjectDescription.h"

#include "assets/core/CAssetManager.h"
#include "assets/core/CAssetToken.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/text/CResString.h"
#include "core/files/CXmlFile.h"
#include "model/import/CProjXmlNode.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/mfc/CException.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Scaled button coordinates stay within the range the model stores.
constexpr double kCoordinateLimit = 1 << 20;

using TargetKey = std::tuple<int, int, int>;

TargetKey KeyOf(const CXmlTargetNode& target)
{
    return {target.m_type, target.m_index0, target.m_index1};
}

bool MakeToken(const CString& path, CAssetToken& token)
{
    return !path.IsEmpty() && CAssetManager::Instance().MakeToken(path, token) == 0;
}

LONG Scale(LONG value, double factor)
{
    double scaled = std::trunc(double(value) * factor);
    if (!(scaled > -kCoordinateLimit))
        scaled = -kCoordinateLimit;
    if (scaled > kCoordinateLimit)
        scaled = kCoordinateLimit;
    return static_cast<LONG>(scaled);
}

// The menu canvas a description's "size" attribute is scaled to.
void CanvasSize(const CXmlDvdNode& root, int& width, int& height)
{
    if (root.m_pal) {
        width = root.m_wide ? 1024 : 768;
        height = 576;
    } else {
        width = root.m_wide ? 854 : 720;
        height = root.m_wide ? 480 : 540;
    }
}

// A visual holding the file's picture, or null when the file does not load.
bool LoadVisual(const CString& path, CMenuVisual& visual)
{
    CAssetToken token;
    return MakeToken(path, token) && visual.SetSourceAndNotify(token) == 0;
}

// The line naming a file of a menu or track that is left out: it does not
// exist, or it is there and cannot be used.
CString LeftOutLine(const CString& path, const CString& owner, bool menu)
{
    constexpr UINT kTrackFileMissingText = 664;
    constexpr UINT kMenuFileMissingText = 665;
    constexpr UINT kTrackFileDamagedText = 668;
    constexpr UINT kMenuFileDamagedText = 669;
    const bool missing = !CPathString(path).FileExists();
    CString line;
    line.Format(CResString(missing ? (menu ? kMenuFileMissingText : kTrackFileMissingText)
                                   : (menu ? kMenuFileDamagedText : kTrackFileDamagedText)),
                path.GetString(), owner.GetString());
    return line;
}

// The video a token names, pinned by `pin`; null when it is none.
CMpegVideo* VideoOf(const CAssetToken& token, CAssetPinHolder& pin)
{
    CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
    return asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
}

// The line naming a video of a track or menu that breaks off inside a
// picture, and how much of it is used; empty when the video is whole (or
// not a video).
CString CutVideoLine(const CAssetToken& token, const CString& path, const CString& owner, bool menu)
{
    constexpr UINT kTrackVideoCutText = 672;
    constexpr UINT kMenuVideoCutText = 673;
    CAssetPinHolder pin;
    CMpegVideo* found = VideoOf(token, pin);
    if (!found)
        return CString();
    int whole = 0;
    CString seconds;
    if (!found->GetWholePart(whole, seconds))
        return CString();
    CString line;
    line.Format(CResString(menu ? kMenuVideoCutText : kTrackVideoCutText), path.GetString(), owner.GetString(), whole,
                seconds.GetString());
    return line;
}

class DescriptionBuilder {
public:
    DescriptionBuilder(CDvdProject& project, const CXmlDvdNode& root, CStringList* leftOut)
        : m_project(project), m_root(root), m_leftOut(leftOut)
    {
    }

    void Build()
    {
        m_project.Reset();
        CanvasSize(m_root, m_canvasWidth, m_canvasHeight);
        for (std::size_t m = 0; m < m_root.m_menus.size(); ++m)
            AddMenu(*m_root.m_menus[m], static_cast<int>(m));
        for (std::size_t t = 0; t < m_root.m_tracks.size(); ++t)
            AddTrack(*m_root.m_tracks[t], static_cast<int>(t));

        if (CDvdTgtProjObj* first = Find(m_root.m_first))
            m_project.SetFirstPlay(first);
        if (CDvdTgtProjObj* title = Find(m_root.m_title)) {
            m_project.GetRemoteCtrl().SetKeyTarget(1, title);
            m_project.GetRemoteCtrl().SetKeyTarget(0, title);
        }
        for (const auto& [button, target] : m_buttonTargets) {
            if (CDvdTgtProjObj* object = Find(*target))
                button->SetTarget(object);
        }
        for (const auto& [track, node] : m_trackTargets) {
            if (CDvdTgtProjObj* end = Find(node->m_end))
                track->SetTarget(end);
            if (CDvdTgtProjObj* root = Find(node->m_root))
                track->GetRemoteCtrl().SetKeyTarget(1, root);
        }
        // Once every track has indexed its video: a video that breaks off
        // inside a picture is used as far as it goes, and named with what
        // uses it, as it is when chosen for a track or menu by hand.
        for (const UsedVideo& used : m_usedVideos) {
            const CString line = CutVideoLine(used.token, used.path, used.owner, used.menu);
            if (!line.IsEmpty() && m_leftOut)
                m_leftOut->AddTail(line);
        }
    }

private:
    void LeftOut(const CString& path, const CString& owner, bool menu)
    {
        if (m_leftOut)
            m_leftOut->AddTail(LeftOutLine(path, owner, menu));
    }

    CDvdTgtProjObj* Find(const CXmlTargetNode& target) const
    {
        if (target.m_type == CXmlTargetNode::kTypeNone)
            return nullptr;
        const auto found = m_objects.find(KeyOf(target));
        return found != m_objects.end() ? found->second : nullptr;
    }

    void AddMenu(const CXmlMenuNode& node, int m)
    {
        CDvdMenu* menu = m_project.AddMenu(-1, nullptr);
        if (menu == nullptr)
            return;
        menu->SetPAL(m_root.m_pal);
        menu->SetDisplayMode(m_root.m_wide ? 1 : 0);
        m_objects[{CXmlTargetNode::kTypeMenu, m, -1}] = menu;
        if (!node.m_name.IsEmpty())
            menu->SetName(node.m_name);

        CMenuVisual background;
        if (!node.m_background.IsEmpty()) {
            CAssetToken token;
            if (MakeToken(node.m_background, token) && background.SetSourceAndNotify(token) == 0) {
                menu->GetBackground()->SetVisual(&background);
                m_usedVideos.push_back({token, node.m_background, menu->GetName(), true});
            } else {
                LeftOut(node.m_background, menu->GetName(), true);
            }
        }
        CAssetToken audio;
        if (!(MakeToken(node.m_audio, audio) && menu->SetAudio(audio) == 0) && !node.m_audio.IsEmpty() &&
            !CPathString(node.m_audio).FileExists())
            LeftOut(node.m_audio, menu->GetName(), true);

        const double sx = node.m_sizeWidth > 0 ? double(m_canvasWidth) / node.m_sizeWidth : 1.0;
        const double sy = node.m_sizeHeight > 0 ? double(m_canvasHeight) / node.m_sizeHeight : 1.0;
        for (std::size_t b = 0; b < node.m_buttons.size(); ++b) {
            const CXmlButtonNode& buttonNode = *node.m_buttons[b];
            CDvdMenuButton prototype;
            const RECT& pos = buttonNode.m_position;
            prototype.SetButtonRect(RECT{Scale(pos.left, sx), Scale(pos.top, sy), Scale(pos.right, sx),
                                         Scale(pos.bottom, sy)});
            CMenuVisual visual;
            if (!buttonNode.m_visual.IsEmpty()) {
                if (LoadVisual(buttonNode.m_visual, visual))
                    prototype.SetVisual(&visual);
                else
                    LeftOut(buttonNode.m_visual, menu->GetName(), true);
            }
            CAssetToken widgetToken;
            if (MakeToken(buttonNode.m_widget, widgetToken)) {
                CWidget widget;
                if (widget.Load(widgetToken) == 0)
                    prototype.SetWidget(&widget);
            }
            // A button beyond the menu's limit is left out, and so are targets naming it.
            auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
            if (button == nullptr)
                continue;
            m_objects[{CXmlTargetNode::kTypeButton, m, static_cast<int>(b)}] = button->GetTargetProxy();
            if (buttonNode.m_target.m_type != CXmlTargetNode::kTypeNone)
                m_buttonTargets.emplace_back(button, &buttonNode.m_target);
        }
    }

    void AddTrack(const CXmlTrackNode& node, int t)
    {
        // Tracks beyond the project's limit are left out.
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        if (track == nullptr)
            return;
        m_objects[{CXmlTargetNode::kTypeTrack, t, -1}] = track;
        if (!node.m_name.IsEmpty())
            track->SetName(node.m_name);
        CAssetToken token;
        // A stream file that is not there is named; one that does not suit a
        // disc is left out as before. A video that breaks off inside a
        // picture is used as far as it goes and named, as it is when chosen
        // on the track's Video row; one damaged throughout is left out.
        const bool named = MakeToken(node.m_video, token);
        CAssetPinHolder pin;
        CMpegVideo* video = named ? VideoOf(token, pin) : nullptr;
        if (video && video->HasVideo() && video->IsWhollyDamaged()) {
            LeftOut(node.m_video, track->GetName(), false);
        } else if (named && track->SetVideo(token, FALSE) == 0) {
            m_usedVideos.push_back({token, node.m_video, track->GetName(), false});
        } else if (!node.m_video.IsEmpty() && !CPathString(node.m_video).FileExists()) {
            LeftOut(node.m_video, track->GetName(), false);
        }
        if (!(MakeToken(node.m_audio, token) && track->SetAudio(token, 0, 0) == 0) && !node.m_audio.IsEmpty() &&
            !CPathString(node.m_audio).FileExists())
            LeftOut(node.m_audio, track->GetName(), false);
        if (MakeToken(node.m_subtitle, token))
            track->ImportSubtitles(token, 0, nullptr);
        if (node.m_end.m_type != CXmlTargetNode::kTypeNone || node.m_root.m_type != CXmlTargetNode::kTypeNone)
            m_trackTargets.emplace_back(track, &node);
    }

    CDvdProject& m_project;
    const CXmlDvdNode& m_root;
    CStringList* m_leftOut;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    std::map<TargetKey, CDvdTgtProjObj*> m_objects;
    std::vector<std::pair<CDvdMenuButton*, const CXmlTargetNode*>> m_buttonTargets;
    std::vector<std::pair<CDvdTrack*, const CXmlTrackNode*>> m_trackTargets;
    // The files used as a track's video or a menu's background, with what
    // uses them, in the order met.
    struct UsedVideo {
        CAssetToken token;
        CString path;
        CString owner;
        bool menu;
    };
    std::vector<UsedVideo> m_usedVideos;
};

} // namespace

int CDvdProject::CreateFromDescription(const CXmlDvdNode& root, CStringList* leftOut)
{
    DescriptionBuilder(*this, root, leftOut).Build();
    return 1;
}

bool LoadProjectDescription(CDvdProject& project, LPCTSTR path, CStringList* leftOut)
{
    CXmlDvdNode root;
    try {
        CXmlFile file;
        if (!file.Load(path))
            return false;
        root.Exchange(file);
    } catch (const CException&) {
        return false;
    }
    project.CreateFromDescription(root, leftOut);
    return true;
}
