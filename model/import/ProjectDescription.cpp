#include "model/import/ProjectDescription.h"

#include "assets/core/CAssetManager.h"
#include "assets/core/CAssetToken.h"
#include "assets/loaders/CAudioInfoParsers.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/files/CXmlFile.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "core/text/MediaReasons.h"
#include "model/import/CProjXmlNode.h"
#include "model/import/SubtitleTextList.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/mfc/CException.h"

#include <cmath>
#include <iterator>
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

// Texts of the lines naming what a description brings that is left out or
// cut: a file, then what uses it (and why, for the generic lines).
constexpr UINT kTrackFileMissingText = 664;
constexpr UINT kMenuFileMissingText = 665;
constexpr UINT kTrackFileDamagedText = 668;
constexpr UINT kMenuFileDamagedText = 669;
constexpr UINT kTrackFileLeftOutText = 674;
constexpr UINT kMenuFileLeftOutText = 675;
constexpr UINT kNotAFileText = 676;
constexpr UINT kUnreadableText = 677;
constexpr UINT kPathTooLongText = 678;
constexpr UINT kNoSubtitleText = 679;
constexpr UINT kTracksOverLimitText = 680;
constexpr UINT kMenusOverLimitText = 682;
constexpr UINT kButtonsOverLimitText = 683;
constexpr UINT kTrackNameCutText = 684;
constexpr UINT kMenuNameCutText = 685;
constexpr UINT kSubtitlesNoRoomText = 686;
// Jumps that lead nowhere: how many and which (a list of the names below).
constexpr UINT kJumpsNowhereText = 720;
constexpr UINT kButtonJumpText = 721;
constexpr UINT kTrackEndJumpText = 722;
constexpr UINT kRootKeyJumpText = 723;
constexpr UINT kFirstPlayJumpText = 724;
constexpr UINT kTitleKeyJumpText = 725;

// The longest name a description gives a menu or track: as many characters
// as the program's name fields take (32,767, a single-line edit's limit).
// Every window that shows a name (the project tree shortens it to its
// column at each repaint) draws one of this length at once; a name of
// megabytes held the window for minutes.
constexpr int kMaxNameLength = 32767;
// How much of a name a line quotes (a name without spaces of this length
// still fits the message's width), and how much of a path (its end, where
// the file's name is) a line shows: a list of them stays readable.
constexpr int kQuotedNameLength = 60;
constexpr int kShownPathLength = 300;

// A longer name is cut in its middle: names that differ only at their end
// ("... part 1", "... part 2") still read apart. A cut never splits a
// character written as two units.
CString QuotedName(const CString& name)
{
    const int length = name.GetLength();
    if (length <= kQuotedNameLength)
        return name;
    int head = kQuotedNameLength / 2;
    if (name[head - 1] >= 0xD800 && name[head - 1] < 0xDC00)
        --head;
    int tail = kQuotedNameLength - kQuotedNameLength / 2;
    if (name[length - tail] >= 0xDC00 && name[length - tail] < 0xE000)
        --tail;
    return name.Left(head) + u"..." + name.Right(tail);
}

CString ShownPath(const CString& path)
{
    if (path.GetLength() <= kShownPathLength)
        return path;
    return u"..." + path.Right(kShownPathLength - 3);
}

// The reason a file that is not a readable regular file cannot be used;
// empty for one that is.
CString KindReason(CPathString::Kind kind)
{
    switch (kind) {
    case CPathString::Kind::NotAFile:
        return CResString(kNotAFileText);
    case CPathString::Kind::Unreadable:
        return CResString(kUnreadableText);
    case CPathString::Kind::TooLong:
        return CResString(kPathTooLongText);
    default:
        return CString();
    }
}

// The line naming a file of a menu or track that is left out: it does not
// exist, it is no file or cannot be read, or it is there and was refused,
// with the reason given (empty: it is damaged).
CString LeftOutLine(const CString& path, const CString& owner, bool menu, const CString& reason)
{
    const CPathString::Kind kind = CPathString(path).GetKind();
    const CString why = kind == CPathString::Kind::File ? reason : KindReason(kind);
    const CString shown = ShownPath(path);
    CString line;
    if (kind == CPathString::Kind::Missing)
        line.Format(CResString(menu ? kMenuFileMissingText : kTrackFileMissingText), shown.GetString(),
                    owner.GetString());
    else if (why.IsEmpty())
        line.Format(CResString(menu ? kMenuFileDamagedText : kTrackFileDamagedText), shown.GetString(),
                    owner.GetString());
    else
        line.Format(CResString(menu ? kMenuFileLeftOutText : kTrackFileLeftOutText), shown.GetString(),
                    owner.GetString(), why.GetString());
    return line;
}

// Why an asset could not be had: the manager's last failure; a file that
// gave no asset without a reason of its own reads as damaged.
int AssetFailure()
{
    const int code = CAssetManager::Instance().GetLastError();
    return code != 0 && code != ASSET_CANNOT_LOAD ? code : ASSET_INVALID;
}

// The video a token names, pinned by `pin`; null when it is none.
CMpegVideo* VideoOf(const CAssetToken& token, CAssetPinHolder& pin)
{
    CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
    return asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
}

// The line naming a video of a track or menu that breaks off inside a
// picture or changes its format part way, and how much of it is used; empty
// when all of it is (or it is not a video).
CString CutVideoLine(const CAssetToken& token, const CString& path, const CString& owner, bool menu)
{
    CAssetPinHolder pin;
    CMpegVideo* found = VideoOf(token, pin);
    return found ? found->DescribeUsedPart(path, owner, menu) : CString();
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
        int menusLeftOut = 0;
        for (std::size_t m = 0; m < m_root.m_menus.size(); ++m)
            menusLeftOut += AddMenu(*m_root.m_menus[m], static_cast<int>(m)) ? 0 : 1;
        int tracksLeftOut = 0;
        for (std::size_t t = 0; t < m_root.m_tracks.size(); ++t)
            tracksLeftOut += AddTrack(*m_root.m_tracks[t], static_cast<int>(t)) ? 0 : 1;

        // A jump to a menu, button or track the description does not hold
        // (or one left out at a limit) leads nowhere, and is named.
        std::vector<CString> nowhere;
        const auto resolve = [&](const CXmlTargetNode& target, const CString& jump) -> CDvdTgtProjObj* {
            CDvdTgtProjObj* found = Find(target);
            if (!found && Names(target))
                nowhere.push_back(jump);
            return found;
        };
        if (CDvdTgtProjObj* first = resolve(m_root.m_first, CResString(kFirstPlayJumpText)))
            m_project.SetFirstPlay(first);
        if (CDvdTgtProjObj* title = resolve(m_root.m_title, CResString(kTitleKeyJumpText))) {
            m_project.GetRemoteCtrl().SetKeyTarget(1, title);
            m_project.GetRemoteCtrl().SetKeyTarget(0, title);
        }
        for (const ButtonTarget& jump : m_buttonTargets) {
            if (CDvdTgtProjObj* object = resolve(*jump.target, Jump(kButtonJumpText, jump.number, jump.owner)))
                jump.button->SetTarget(object);
        }
        for (const auto& [track, node] : m_trackTargets) {
            const CString owner = QuotedName(track->GetName());
            if (CDvdTgtProjObj* end = resolve(node->m_end, Jump(kTrackEndJumpText, 0, owner)))
                track->SetTarget(end);
            if (CDvdTgtProjObj* root = resolve(node->m_root, Jump(kRootKeyJumpText, 0, owner)))
                track->GetRemoteCtrl().SetKeyTarget(1, root);
        }
        // Once every track has indexed its video: a video that breaks off
        // inside a picture is used as far as it goes, and named with what
        // uses it, as it is when chosen for a track or menu by hand.
        for (const UsedVideo& used : m_usedVideos)
            Say(CutVideoLine(used.token, ShownPath(used.path), used.owner, used.menu));
        if (!nowhere.empty()) {
            CString list;
            for (const CString& jump : nowhere)
                list += (list.IsEmpty() ? u"" : u"; ") + jump;
            CString line;
            line.Format(CResString(kJumpsNowhereText), static_cast<int>(nowhere.size()), list.GetString());
            Say(line);
        }
        // The list reads from the whole objects left out, through the files,
        // to the buttons past each menu's limit: a message that shows only
        // its first lines shows the weightiest.
        for (const CString& line : m_buttonLines)
            Say(line);
        const CString limits[] = {
            OverLimit(kMenusOverLimitText, static_cast<int>(m_root.m_menus.size()), CDvdProject::GetMaxMenus(),
                      menusLeftOut),
            OverLimit(kTracksOverLimitText, static_cast<int>(m_root.m_tracks.size()), CDvdProject::GetMaxTracks(),
                      tracksLeftOut),
        };
        for (auto line = std::rbegin(limits); line != std::rend(limits); ++line) {
            if (m_leftOut && !line->IsEmpty())
                m_leftOut->AddHead(*line);
        }
    }

private:
    /// Whether the description gave the target at all (one that named
    /// nothing it holds included).
    static bool Names(const CXmlTargetNode& target)
    {
        return target.m_type != CXmlTargetNode::kTypeNone || target.m_namedNothing;
    }

    /// A jump's name: a button's (its number, the menu) or a track's.
    static CString Jump(UINT text, int number, const CString& owner)
    {
        CString jump;
        if (number > 0)
            jump.Format(CResString(text), number, owner.GetString());
        else
            jump.Format(CResString(text), owner.GetString());
        return jump;
    }

    void Say(const CString& line)
    {
        if (m_leftOut && !line.IsEmpty())
            m_leftOut->AddTail(line);
    }

    /// Names a file left out with why (empty: it is damaged).
    void LeftOut(const CString& path, const CString& owner, bool menu, const CString& reason = CString())
    {
        if (m_leftOut)
            m_leftOut->AddTail(LeftOutLine(path, owner, menu, reason));
    }
    /// The same for a refusal's code (ASSET_CANNOT_LOAD: the manager says why;
    /// a file of MPEG-2 audio, or a WAVE file of samples a DVD does not take,
    /// is named as such).
    void Refused(const CString& path, const CString& owner, bool menu, int code, const CString& videoFormat = CString())
    {
        const int why = code == ASSET_CANNOT_LOAD ? AssetFailure() : code;
        CString other = why == FILE_WRONG_TYPE ? OtherMpegAudioReason(path) : CString();
        if (other.IsEmpty() && why == FILE_WRONG_TYPE)
            other = OtherWaveReason(path);
        LeftOut(path, owner, menu, other.IsEmpty() ? MediaRefusalReason(why, videoFormat) : other);
    }

    /// The same for a file named as sound: one that is no sound at all (a
    /// picture, a video without sound) says what it is.
    void RefusedAsSound(const CString& path, const CAssetToken& token, const CString& owner, bool menu, int code)
    {
        CAssetPinHolder pin;
        CAsset* asset = code == ASSET_NO_AUDIO || code == ASSET_INVALID ? CAssetManager::Instance().GetAsset(token, &pin)
                                                                         : nullptr;
        if (asset)
            LeftOut(path, owner, menu, NoSoundReason(*asset));
        else
            Refused(path, owner, menu, code);
    }

    /// True when the path names a file that can be read; else names it with
    /// why (it is missing, no file, unreadable, or its path too long) unless
    /// it is empty, which names no file.
    bool Readable(const CString& path, const CString& owner, bool menu)
    {
        if (path.IsEmpty())
            return false;
        if (CPathString(path).GetKind() == CPathString::Kind::File)
            return true;
        LeftOut(path, owner, menu);
        return false;
    }

    /// The token of a readable file named by the description; false (the file
    /// named with why) when there is none.
    bool TokenOf(const CString& path, const CString& owner, bool menu, CAssetToken& token)
    {
        if (!Readable(path, owner, menu))
            return false;
        const int code = CAssetManager::Instance().MakeToken(path, token);
        if (code == 0)
            return true;
        Refused(path, owner, menu, code);
        return false;
    }

    /// The line saying how many of the objects named were left out at the
    /// project's limit; empty when none was.
    static CString OverLimit(UINT text, int named, int limit, int leftOut)
    {
        CString line;
        if (leftOut > 0)
            line.Format(CResString(text), named, limit, leftOut);
        return line;
    }

    /// Sets the object's name, cut to what the program keeps (and said so).
    void Name(CDvdProjObj& object, const CString& name, UINT cutText)
    {
        if (name.IsEmpty())
            return;
        if (name.GetLength() <= kMaxNameLength) {
            object.SetName(name);
            return;
        }
        object.SetName(name.Left(kMaxNameLength));
        CString line;
        line.Format(CResString(cutText), name.Left(kQuotedNameLength).GetString(), name.GetLength(), kMaxNameLength);
        Say(line);
    }

    CDvdTgtProjObj* Find(const CXmlTargetNode& target) const
    {
        if (target.m_type == CXmlTargetNode::kTypeNone)
            return nullptr;
        const auto found = m_objects.find(KeyOf(target));
        return found != m_objects.end() ? found->second : nullptr;
    }

    /// False when the project holds no more menus.
    bool AddMenu(const CXmlMenuNode& node, int m)
    {
        CDvdMenu* menu = m_project.AddMenu(-1, nullptr);
        if (menu == nullptr)
            return false;
        menu->SetPAL(m_root.m_pal);
        menu->SetDisplayMode(m_root.m_wide ? 1 : 0);
        m_objects[{CXmlTargetNode::kTypeMenu, m, -1}] = menu;
        Name(*menu, node.m_name, kMenuNameCutText);
        const CString owner = QuotedName(menu->GetName());

        CAssetToken token;
        if (TokenOf(node.m_background, owner, true, token)) {
            CMenuVisual background;
            if (const int code = background.SetSourceAndNotify(token); code == 0) {
                menu->GetBackground()->SetVisual(&background);
                m_usedVideos.push_back({token, node.m_background, owner, true});
            } else {
                Refused(node.m_background, owner, true, code);
            }
        }
        if (TokenOf(node.m_audio, owner, true, token)) {
            if (const int code = menu->SetAudio(token); code != 0)
                RefusedAsSound(node.m_audio, token, owner, true, code);
        }

        const double sx = node.m_sizeWidth > 0 ? double(m_canvasWidth) / node.m_sizeWidth : 1.0;
        const double sy = node.m_sizeHeight > 0 ? double(m_canvasHeight) / node.m_sizeHeight : 1.0;
        int buttonsLeftOut = 0;
        for (std::size_t b = 0; b < node.m_buttons.size(); ++b) {
            // A button beyond the menu's limit is left out, its files unread,
            // and so are targets naming it.
            if (menu->GetButtonCount() >= menu->GetMaxButtons()) {
                ++buttonsLeftOut;
                continue;
            }
            const CXmlButtonNode& buttonNode = *node.m_buttons[b];
            CDvdMenuButton prototype;
            const RECT& pos = buttonNode.m_position;
            prototype.SetButtonRect(RECT{Scale(pos.left, sx), Scale(pos.top, sy), Scale(pos.right, sx),
                                         Scale(pos.bottom, sy)});
            CMenuVisual visual;
            if (TokenOf(buttonNode.m_visual, owner, true, token)) {
                if (const int code = visual.SetSourceAndNotify(token); code == 0)
                    prototype.SetVisual(&visual);
                else
                    Refused(buttonNode.m_visual, owner, true, code);
            }
            if (TokenOf(buttonNode.m_widget, owner, true, token)) {
                CWidget widget;
                if (const int code = widget.Load(token); code == 0)
                    prototype.SetWidget(&widget);
                else
                    Refused(buttonNode.m_widget, owner, true, code);
            }
            auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
            if (button == nullptr) {
                ++buttonsLeftOut;
                continue;
            }
            m_objects[{CXmlTargetNode::kTypeButton, m, static_cast<int>(b)}] = button->GetTargetProxy();
            if (Names(buttonNode.m_target))
                m_buttonTargets.push_back({button, &buttonNode.m_target, owner, static_cast<int>(b) + 1});
        }
        if (buttonsLeftOut > 0) {
            CString line;
            line.Format(CResString(kButtonsOverLimitText), owner.GetString(), static_cast<int>(node.m_buttons.size()),
                        menu->GetMaxButtons(), buttonsLeftOut);
            m_buttonLines.push_back(line);
        }
        return true;
    }

    /// False when the project holds no more tracks.
    bool AddTrack(const CXmlTrackNode& node, int t)
    {
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        if (track == nullptr)
            return false;
        m_objects[{CXmlTargetNode::kTypeTrack, t, -1}] = track;
        Name(*track, node.m_name, kTrackNameCutText);
        const CString owner = QuotedName(track->GetName());
        CAssetToken token;
        // A video that breaks off inside a picture is used as far as it goes
        // and named, as it is when chosen on the track's Video row; one
        // damaged throughout, or one that does not suit a disc, is left out
        // and named with why.
        if (TokenOf(node.m_video, owner, false, token)) {
            CAssetPinHolder pin;
            CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
            auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
            if (!asset)
                Refused(node.m_video, owner, false, AssetFailure());
            else if (!video)
                Refused(node.m_video, owner, false, ASSET_INCOMPAT_TYPE);
            else if (!video->HasVideo())
                Refused(node.m_video, owner, false, MPEG_COMPLIANT_VID_NOVID);
            else if (video->IsWhollyDamaged())
                LeftOut(node.m_video, owner, false);
            else if (const int code = track->SetVideo(token, FALSE); code != 0)
                Refused(node.m_video, owner, false, code, video->GetVideoFormatName());
            else
                m_usedVideos.push_back({token, node.m_video, owner, false});
        }
        if (TokenOf(node.m_audio, owner, false, token)) {
            if (const int code = track->SetAudio(token, 0, 0); code != 0)
                RefusedAsSound(node.m_audio, token, owner, false, code);
        }
        if (TokenOf(node.m_subtitle, owner, false, token)) {
            // A readable file of a subtitle kind that no reader takes, or
            // that gives no cue, gives no subtitle.
            int noRoom = 0;
            const int code = track->ImportSubtitles(token, 0, &noRoom);
            if (code != 0 || (track->GetSubpicList(0)->IsEmpty() && noRoom == 0)) {
                LeftOut(node.m_subtitle, owner, false, CResString(kNoSubtitleText));
                Say(SkippedSubtitlesLine(token, ShownPath(node.m_subtitle)));
            } else {
                if (noRoom > 0) {
                    CString line;
                    line.Format(CResString(kSubtitlesNoRoomText), ShownPath(node.m_subtitle).GetString(),
                                owner.GetString(), noRoom);
                    Say(line);
                }
                Say(SkippedSubtitlesLine(token, ShownPath(node.m_subtitle)));
            }
        }
        if (Names(node.m_end) || Names(node.m_root))
            m_trackTargets.emplace_back(track, &node);
        return true;
    }

    CDvdProject& m_project;
    const CXmlDvdNode& m_root;
    CStringList* m_leftOut;
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    std::map<TargetKey, CDvdTgtProjObj*> m_objects;
    // A button's jump, with its menu's quoted name and its number there.
    struct ButtonTarget {
        CDvdMenuButton* button;
        const CXmlTargetNode* target;
        CString owner;
        int number;
    };
    std::vector<ButtonTarget> m_buttonTargets;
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
    // The lines of menus whose buttons went past the limit, in menu order.
    std::vector<CString> m_buttonLines;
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
