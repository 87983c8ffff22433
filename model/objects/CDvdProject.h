#pragma once
// The root of a DVD project: the menus, tracks and play lists in their own
// ordered lists (owned), the disc's remote control, the first-play target,
// the objects the editors show (plain pointers the project keeps valid) and
// the undo history of the document. It names new objects uniquely under the
// limits (10000 menus, 99 tracks), estimates the disc size and checks the
// project before a build.
//
// The project is bound to the application state (CGlobal::SetDocument) as
// its CGlobalProject, and menus find their sibling menus through it as a
// CDvdMenuProject. Reading a project, whether a file, a snapshot or the
// build's copy, goes into a fresh project that is exchanged with the live
// one only once the whole read succeeded (LoadFresh), so a damaged file
// leaves the open project as it was.

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobalBinding.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProjObj.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/objects/CLinkSlots.h"
#include "model/objects/CLinkSource.h"
#include "platform/mfc/CObList.h"

#include <functional>
#include <memory>
#include <vector>

class CDvdPlayList;
class CDvdTgtProjObj;
class CDvdTrack;
class CXmlDvdNode;
class CLinkTarget;

class CDvdProject : public CDvdProjObj, public CLinkSlots, public CGlobalProject, public CDvdMenuProject {
    DECLARE_SERIAL(CDvdProject)
public:
    /// Object types of the lookups by type; any other type finds nothing.
    enum ObjectType : int { TYPE_MENU = 0, TYPE_TRACK = 1, TYPE_PLAYLIST = 2 };
    static constexpr int kMaxMenus = 10000;
    static constexpr int kMaxTracks = 99;
    static constexpr int kSlotCount = 7;
    /// Texts: the new project's name, the names of new objects, slot 0.
    static constexpr UINT kNameText = 210;
    static constexpr UINT kMenuNameText = 222;
    static constexpr UINT kPlayListNameText = 239;
    static constexpr UINT kTrackNameText = 269;
    static constexpr UINT kFirstPlayText = 155;

    /// Named with text 210; empty lists; no current objects, no first play.
    CDvdProject();
    /// Resets, then the remote control, the lists, the history, the link
    /// source and the kind tag go.
    ~CDvdProject() override;

    /// Name and rectangle, current menu, track and play list, first play
    /// (references), the remote control, then the menu, track and play-list
    /// lists. Loading resets first; afterwards a current object its list does
    /// not hold becomes null. A failed read leaves an empty project.
    void Serialize(CArchive& ar) override;
    /// A project cannot be copied: null.
    CDvdProjObj* Clone() const override { return nullptr; }
    /// Name 210, no first play, zero rectangle, empty keys, every menu, then
    /// track, then play list deleted; no current objects.
    void Reset();
    /// Reads a whole project through read (which reads the graph, or a
    /// whole file) into a fresh project and, only when read returned
    /// normally, exchanges the contents with this one. Read's exceptions
    /// pass through with this project unchanged. Returns the project that
    /// holds the replaced contents now (they die with it).
    std::unique_ptr<CDvdProject> LoadFresh(const std::function<void(CDvdProject&)>& read);
    /// Resets the project and builds it from a description read whole: menus with
    /// their backgrounds, audio and buttons, tracks with video, audio and subtitles,
    /// then the targets. Parts that cannot be made (a missing file, a failed check, a
    /// track or button beyond its limit) are left out and building goes on; targets
    /// naming what was left out stay unset. Answers 1.
    /// `leftOut` (may be null) receives a line naming each file the
    /// description names that is left out because it is missing or damaged.
    int CreateFromDescription(const CXmlDvdNode& root, CStringList* leftOut = nullptr);

    // ---- Settings access ---------------------------------------------------
    CString GetSetting(int id) const;
    void SetSetting(int id, LPCTSTR text);

    // ---- Current objects and first play -------------------------------------
    CDvdMenu* GetCurrentMenu() const { return m_pCurrentMenu; }
    void SetCurrentMenu(CDvdMenu* menu) { m_pCurrentMenu = menu; }
    CDvdTrack* GetCurrentTrack() const { return m_pCurrentTrack; }
    void SetCurrentTrack(CDvdTrack* track) { m_pCurrentTrack = track; }
    CDvdPlayList* GetCurrentPlayList() const { return m_pCurrentPlayList; }
    void SetCurrentPlayList(CDvdPlayList* list) { m_pCurrentPlayList = list; }
    /// Stores the object when it is of the type's class, else null.
    void SetCurrent(int type, CDvdProjObj* object);
    CDvdProjObj* GetCurrent(int type) const;
    void SetFirstPlay(CDvdTgtProjObj* target);
    CDvdTgtProjObj* GetFirstPlay() const { return m_pFirstPlay; }
    /// A new menu at the end that becomes first play and the target of the
    /// title and root keys; null at the menu limit.
    CDvdMenu* AddFirstMenu();
    CDvdRemoteCtrl& GetRemoteCtrl() { return m_remote; }
    const CDvdRemoteCtrl& GetRemoteCtrl() const { return m_remote; }

    // ---- Lists and lookups ----------------------------------------------------
    POSITION GetFirstMenuPosition() const { return m_menus.GetHeadPosition(); }
    POSITION GetFirstTrackPosition() const { return m_tracks.GetHeadPosition(); }
    POSITION GetFirstPlayListPosition() const { return m_playLists.GetHeadPosition(); }
    POSITION GetFirstPosition(int type) const;
    /// The object at a position of the type's list; moves pos on.
    CDvdProjObj* GetNext(int type, POSITION& pos) const;
    /// The object at a position of any of the project's lists; moves pos on.
    CDvdProjObj* GetNextProjObj(POSITION& pos) const;
    bool HasMenus() const { return !m_menus.IsEmpty(); }
    int GetMenuCount() const override { return static_cast<int>(m_menus.GetCount()); }
    int GetTrackCount() const { return static_cast<int>(m_tracks.GetCount()); }
    int GetPlayListCount() const { return static_cast<int>(m_playLists.GetCount()); }
    static int GetMaxMenus() { return kMaxMenus; }
    static int GetMaxTracks() { return kMaxTracks; }
    CDvdMenu* GetMenuAt(int index) const override;
    CDvdTrack* GetTrackAt(int index) const;
    CDvdPlayList* GetPlayListAt(int index) const;
    CDvdProjObj* GetObjectAt(int type, int index) const;
    /// The object of the type's list that holds the identity
    /// (CDvdProjObj::GetIdentity), or null: what a window keeps to find "the
    /// same menu" again after an undo or redo has replaced every object.
    CDvdProjObj* FindObject(int type, std::uint64_t identity) const;
    int GetMenuIndex(const CDvdMenu* menu) const;
    int GetTrackIndex(const CDvdTrack* track) const;
    int GetPlayListIndex(const CDvdPlayList* list) const;
    int GetObjectIndex(int type, const CDvdProjObj* object) const;
    /// 0 menu, 1 track, 2 play list, -1 otherwise.
    static int GetObjectType(const CDvdProjObj* object);
    /// Takes the object out and inserts it before the object then at index
    /// (at the end beyond it); nothing for an object its list does not hold.
    void MoveObject(int type, CDvdProjObj* object, int index);
    void MoveMenu(CDvdMenu* menu, int index);
    void MoveTrack(CDvdTrack* track, int index);
    void MovePlayList(CDvdPlayList* list, int index);

    // ---- Creation and deletion ------------------------------------------------
    /// A new (or copied) object, uniquely named, inserted before index (at
    /// the end for a negative index or one beyond the end) and made current;
    /// null at the limit. A source of another class counts as none.
    CDvdMenu* AddMenu(int index, const CDvdMenu* source);
    CDvdTrack* AddTrack(int index, const CDvdTrack* source);
    CDvdPlayList* AddPlayList(int index, const CDvdPlayList* source);
    CDvdProjObj* AddObject(int type, int index, const CDvdProjObj* source);
    /// Nothing for null or an unlisted object. A current object hands over to
    /// the next one of its list, else the previous, else none.
    void DeleteObject(int type, CDvdProjObj* object);
    void DeleteMenu(CDvdMenu* menu);
    void DeleteTrack(CDvdTrack* track);
    void DeletePlayList(CDvdPlayList* list);

    // ---- Size and checks --------------------------------------------------------
    /// Megabytes (10^6 bytes) of menus and tracks after multiplexing.
    double GetEstimatedSize() const;
    /// The menus' share of it.
    double GetMenusSize() const;
    /// Fills both lists (emptied first) with "Error: ..." and "Warning: ..."
    /// lines; 1 when no error was found. Shortens subpictures that cross a
    /// chapter mark.
    int Validate(CStringList& warnings, CStringList& errors);
    /// A line for each media file the project uses that cannot be found,
    /// naming the file where it was looked for and the track or menu using
    /// it: track videos in `videos` (no track is built without one), the
    /// rest (audio, menu pictures and videos) in `others`.
    void FindMissingMedia(CStringList& videos, CStringList& others);
    /// Empty for a disc of one video system; otherwise what mixes PAL and
    /// NTSC: the tracks of the smaller group when the tracks mix, else the
    /// menus whose system is not the tracks'. A track whose video cannot be
    /// read counts for neither system.
    CString DescribeMixedSystems() const;

    // ---- Link slots: 0 first play, 1..6 the remote keys 0..5 ------------------
    int GetLinkSlotCount() const override { return kSlotCount; }
    CString GetLinkSlotName(int slot) const override;
    CDvdTgtProjObj* GetLinkSlotTarget(int slot) const override;
    void SetLinkSlotTarget(int slot, CDvdTgtProjObj* target) override;
    CLinkSource* GetLinkSource() { return &m_linkSource; }
    // The link source's decisions: every target is accepted; a dying first
    // play is cleared.
    bool CanLink(const CLinkTarget* target) const;
    void OnLinkTargetDeleted(CLinkTarget* target);

    // ---- CGlobalProject -------------------------------------------------------------
    CUndoHistory& GetUndoHistory() override { return m_history; }
    CDvdKindTag* GetProjectTag() override { return &m_kindTag; }
    CDvdKindTag* GetCurrentMenuTag() override;
    CDvdKindTag* GetCurrentTrackTag() override;
    double GetSizeMB() override { return GetEstimatedSize(); }
    /// Frees what undo and redo replaced; the windows showing this project hear
    /// of each menu, track and play list first.
    void ReleaseReplacedObjects() override;
    /// Frees the contents LoadFresh replaced (`old`); the windows showing this
    /// project hear first that the whole project went.
    void ReleaseOpenedOver(std::unique_ptr<CDvdProject> old);

private:
    /// The undo history's owner side: snapshots are the project's record.
    class History : public CUndoHistory {
    public:
        explicit History(CDvdProject& owner) : m_owner(owner) {}

    protected:
        void SaveOwner(CArchive& ar) override;
        void ResetOwner() override;
        void LoadOwnerFresh(CArchive& ar) override;

    private:
        CDvdProject& m_owner;
    };

    CPtrList* ListOf(int type);
    const CPtrList* ListOf(int type) const;
    /// Exchanges everything but the history with other; registrations move
    /// with their fields.
    void SwapContents(CDvdProject& other);
    /// The first name format(n) that no object of list holds, counting from 1
    /// up to limit (0: no limit).
    static CString MakeName(const CPtrList& list, const std::function<CString(int)>& format, int limit);
    void Insert(CPtrList& list, CDvdProjObj* object, int index);
    void DropCurrent(int type, const CDvdProjObj* object);
    void ReadGraph(CArchive& ar);

    CDvdKindTag m_kindTag{0, this}; // first: dies last
    CLinkSourceOf<CDvdProject> m_linkSource;
    History m_history;
    CPtrList m_menus;     // of CDvdMenu, owned
    CPtrList m_tracks;    // of CDvdTrack, owned
    CPtrList m_playLists; // of CDvdPlayList, owned
    CDvdMenu* m_pCurrentMenu = nullptr;         // plain, kept valid by the project
    CDvdTrack* m_pCurrentTrack = nullptr;       // plain
    CDvdPlayList* m_pCurrentPlayList = nullptr; // plain
    CDvdTgtProjObj* m_pFirstPlay = nullptr;     // registered
    CDvdRemoteCtrl m_remote;                    // last: dies first
    // The contents undo and redo replaced, kept until the windows have been
    // refreshed (ReleaseReplacedObjects); they go before the project's own.
    std::vector<std::unique_ptr<CDvdProject>> m_replaced;
};
