#include "model/objects/CDvdProject.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CProjLoadScope.h"
#include "model/objects/ProjArchive.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/mfc/CArchive.h"

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

IMPLEMENT_SERIAL(CDvdProject, CDvdProjObj, 0)

namespace {

template <class T>
T* At(const CPtrList& list, int index)
{
    const POSITION pos = index >= 0 ? list.FindIndex(index) : nullptr;
    return pos ? static_cast<T*>(list.GetAt(pos)) : nullptr;
}

int IndexOf(const CPtrList& list, const void* object)
{
    int index = 0;
    for (POSITION pos = list.GetHeadPosition(); pos; ++index) {
        if (list.GetNext(pos) == object)
            return index;
    }
    return -1;
}

/// Names from a text used as a format with the number as its argument.
std::function<CString(int)> NumberedBy(UINT formatText)
{
    return [format = CString(CResString(formatText))](int n) {
        CString text;
        text.Format(format, n);
        return text;
    };
}

bool Holds(const CPtrList& list, const void* object)
{
    return object && list.Find(const_cast<void*>(object));
}

// The project the windows show: the one whose deletions they hear of.
bool IsBound(const CDvdProject& project)
{
    return CGlobal::Instance().IsBoundProject(&project);
}

void SwapLists(CPtrList& a, CPtrList& b)
{
    CPtrList held;
    while (!a.IsEmpty())
        held.AddTail(a.RemoveHead());
    while (!b.IsEmpty())
        a.AddTail(b.RemoveHead());
    while (!held.IsEmpty())
        b.AddTail(held.RemoveHead());
}

} // namespace

CDvdProject::CDvdProject() : m_linkSource(*this), m_history(*this)
{
    m_strName = CResString(kNameText);
}

CDvdProject::~CDvdProject()
{
    m_replaced.clear();
    Reset();
}

// ---- Persistence ---------------------------------------------------------------

void CDvdProject::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        CDvdProjObj::Serialize(ar);                              // name, rectangle
        ar << static_cast<const CObject*>(m_pCurrentMenu);       // current menu
        ar << static_cast<const CObject*>(m_pCurrentTrack);      // current track
        ar << static_cast<const CObject*>(m_pCurrentPlayList);   // current play list
        ar << static_cast<const CObject*>(m_pFirstPlay);         // first play
        m_remote.Serialize(ar);                                  // six key targets
        ProjArchive::WriteList<CDvdMenu>(ar, m_menus);
        ProjArchive::WriteList<CDvdTrack>(ar, m_tracks);
        ProjArchive::WriteList<CDvdPlayList>(ar, m_playLists);
        return;
    }
    Reset();
    try {
        CProjLoadScope scope;
        ReadGraph(ar);
    } catch (...) {
        // What was read goes; plain pointers never outlive the read.
        m_pCurrentMenu = nullptr;
        m_pCurrentTrack = nullptr;
        m_pCurrentPlayList = nullptr;
        Reset();
        throw;
    }
}

void CDvdProject::ReadGraph(CArchive& ar)
{
    CDvdProjObj::Serialize(ar);
    m_pCurrentMenu = ProjArchive::ReadProjRef<CDvdMenu>(ar);
    m_pCurrentTrack = ProjArchive::ReadProjRef<CDvdTrack>(ar);
    m_pCurrentPlayList = ProjArchive::ReadProjRef<CDvdPlayList>(ar);
    SetFirstPlay(ProjArchive::ReadProjRef<CDvdTgtProjObj>(ar));
    m_remote.Serialize(ar);
    ProjArchive::ReadOwnedList<CDvdMenu>(ar, *this, m_menus);
    ProjArchive::ReadOwnedList<CDvdTrack>(ar, *this, m_tracks);
    ProjArchive::ReadOwnedList<CDvdPlayList>(ar, *this, m_playLists);
    // A current object must be one the lists own: anything else is swept
    // with the read.
    if (!Holds(m_menus, m_pCurrentMenu))
        m_pCurrentMenu = nullptr;
    if (!Holds(m_tracks, m_pCurrentTrack))
        m_pCurrentTrack = nullptr;
    if (!Holds(m_playLists, m_pCurrentPlayList))
        m_pCurrentPlayList = nullptr;
}

void CDvdProject::Reset()
{
    m_strName = CResString(kNameText);
    SetFirstPlay(nullptr);
    m_rect = RECT{0, 0, 0, 0};
    m_remote.Reset();
    // The current objects go first: a dying item or mark that is the
    // application's current object hands over to the current menu or track,
    // which must not be one already deleted.
    m_pCurrentMenu = nullptr;
    m_pCurrentTrack = nullptr;
    m_pCurrentPlayList = nullptr;
    // The objects leave the project first, and the windows let go of them
    // (a playing track among them) before they are freed.
    CPtrList menus;
    CPtrList tracks;
    CPtrList playLists;
    SwapLists(menus, m_menus);
    SwapLists(tracks, m_tracks);
    SwapLists(playLists, m_playLists);
    if (IsBound(*this))
        CGlobal::Instance().AnnounceObjectGone(nullptr);
    ProjArchive::DeleteOwnedList<CDvdMenu>(menus);
    ProjArchive::DeleteOwnedList<CDvdTrack>(tracks);
    ProjArchive::DeleteOwnedList<CDvdPlayList>(playLists);
}

std::unique_ptr<CDvdProject> CDvdProject::LoadFresh(const std::function<void(CDvdProject&)>& read)
{
    auto fresh = std::make_unique<CDvdProject>();
    read(*fresh);
    SwapContents(*fresh);
    return fresh;
}

namespace {
constexpr int kListTypes = 3; // menus, tracks, play lists
}  // namespace

void CDvdProject::ReleaseReplacedObjects()
{
    // The windows were shown the restored objects by now; one still holding a
    // replaced object lets go of it here, before it is freed.
    if (IsBound(*this))
        for (const auto& old : m_replaced)
            for (int type = 0; type < kListTypes; ++type)
                for (POSITION pos = old->GetFirstPosition(type); pos;)
                    CGlobal::Instance().AnnounceObjectGone(old->GetNext(type, pos));
    m_replaced.clear();
}

void CDvdProject::ReleaseOpenedOver(std::unique_ptr<CDvdProject> old)
{
    if (old && IsBound(*this))
        CGlobal::Instance().AnnounceObjectGone(nullptr);
    old.reset();
}

void CDvdProject::SwapContents(CDvdProject& other)
{
    std::swap(m_strName, other.m_strName);
    std::swap(m_rect, other.m_rect);
    SwapLists(m_menus, other.m_menus);
    SwapLists(m_tracks, other.m_tracks);
    SwapLists(m_playLists, other.m_playLists);
    std::swap(m_pCurrentMenu, other.m_pCurrentMenu);
    std::swap(m_pCurrentTrack, other.m_pCurrentTrack);
    std::swap(m_pCurrentPlayList, other.m_pCurrentPlayList);
    // Registered fields move through their setters, so each project's link
    // source lists exactly its own targets.
    CDvdTgtProjObj* const firstPlay = m_pFirstPlay;
    SetFirstPlay(other.m_pFirstPlay);
    other.SetFirstPlay(firstPlay);
    for (int key = 0; key < CDvdRemoteCtrl::kKeyCount; ++key) {
        CDvdTgtProjObj* const mine = m_remote.GetKeyTarget(key);
        m_remote.SetKeyTarget(key, other.m_remote.GetKeyTarget(key));
        other.m_remote.SetKeyTarget(key, mine);
    }
}

void CDvdProject::History::SaveOwner(CArchive& ar)
{
    m_owner.Serialize(ar);
    // After the graph, the identity of every object in it, in the order the
    // archive met them (reading meets them in the same order): a restore
    // tells by them which object read back is which of the ones the user had,
    // and what a copy waiting to be pasted points at is found again.
    const std::vector<CObject*> objects = ar.GetObjectsInOrder();
    ar.WriteCount(objects.size());
    for (const CObject* object : objects) {
        const auto* projObj = dynamic_cast<const CDvdProjObj*>(object);
        ar << (projObj ? projObj->GetIdentity() : std::uint64_t(0));
    }
}

void CDvdProject::History::ResetOwner()
{
    m_owner.Reset();
}

void CDvdProject::History::LoadOwnerFresh(CArchive& ar)
{
    // Undo and redo leave the user on the object they were working on, found
    // by its identity wherever the restored list holds it. A step that brings
    // objects back (a delete or cut undone, an insert or paste redone) makes
    // one brought back current instead: that is the object the step is about. Where neither is found, the snapshot's own choice stays.
    std::set<std::uint64_t> had[kListTypes];
    std::uint64_t current[kListTypes] = {};
    for (int type = 0; type < kListTypes; ++type) {
        for (POSITION pos = m_owner.GetFirstPosition(type); pos;)
            had[type].insert(m_owner.GetNext(type, pos)->GetIdentity());
        if (const CDvdProjObj* object = m_owner.GetCurrent(type))
            current[type] = object->GetIdentity();
    }
    CGlobal& global = CGlobal::Instance();
    const CDvdKindTag* shown = global.GetCurrentObject();
    const int shownKind = shown ? shown->GetKind() : -1;
    const int shownParent = shown ? shown->GetParentKind() : -1;
    // The replaced objects stay alive until the refresh that follows has
    // reached every window (ReleaseReplacedObjects): until then the editors,
    // the properties and the tree still point at them.
    m_owner.m_replaced.push_back(m_owner.LoadFresh([&ar](CDvdProject& fresh) {
        fresh.Serialize(ar);
        const std::vector<CObject*> objects = ar.GetObjectsInOrder();
        const ULONGLONG count = ar.ReadCount();
        for (ULONGLONG i = 0; i < count; ++i) {
            std::uint64_t identity = 0;
            ar >> identity;
            auto* object = i < objects.size() ? dynamic_cast<CDvdProjObj*>(objects[i]) : nullptr;
            if (object && identity != 0)
                object->SetIdentity(identity);
        }
    }));
    int broughtBack = -1;  // the first type of which the step brought an object back
    for (int type = 0; type < kListTypes; ++type) {
        // Of several objects brought back, the one current when they were
        // there (the snapshot's own) is preferred.
        CDvdProjObj* const stored = m_owner.GetCurrent(type);
        CDvdProjObj* back = stored && !had[type].contains(stored->GetIdentity()) ? stored : nullptr;
        CDvdProjObj* kept = nullptr;
        for (POSITION pos = m_owner.GetFirstPosition(type); pos;) {
            CDvdProjObj* object = m_owner.GetNext(type, pos);
            if (!back && !had[type].contains(object->GetIdentity()))
                back = object;
            if (current[type] && object->GetIdentity() == current[type])
                kept = object;
        }
        if (CDvdProjObj* object = back ? back : kept)
            m_owner.SetCurrent(type, object);
        if (back && broughtBack < 0)
            broughtBack = type;
    }
    // The properties show the object brought back, which the step is about
    // (the project tree chooses it too); else the restored object's menu,
    // track or play list, the one its editor shows, or the project when they
    // showed it.
    CDvdKindTag* tag = nullptr;
    if (broughtBack == TYPE_MENU)
        tag = m_owner.GetCurrentMenuTag();
    else if (broughtBack == TYPE_TRACK)
        tag = m_owner.GetCurrentTrackTag();
    else if (broughtBack == TYPE_PLAYLIST)
        tag = m_owner.m_pCurrentPlayList->GetKindTag();
    else if (shownKind == 1 || shownKind == 9 || shownParent == 1)
        tag = m_owner.GetCurrentMenuTag();
    else if (shownKind == 5 || shownParent == 5)
        tag = m_owner.GetCurrentTrackTag();
    else if (shownKind == 7 && m_owner.m_pCurrentPlayList)
        tag = m_owner.m_pCurrentPlayList->GetKindTag();
    if (tag)
        global.SetCurrentObject(tag);
    else if (shownKind >= 0)
        global.SetCurrentObject(m_owner.GetProjectTag());
}

// ---- Settings ------------------------------------------------------------------------

CString CDvdProject::GetSetting(int id) const
{
    return CGlobal::Instance().GetSetting(id);
}

void CDvdProject::SetSetting(int id, LPCTSTR text)
{
    CGlobal::Instance().SetSetting(id, text);
}

// ---- Current objects and first play ------------------------------------------------

void CDvdProject::SetCurrent(int type, CDvdProjObj* object)
{
    switch (type) {
    case TYPE_MENU:
        m_pCurrentMenu = dynamic_cast<CDvdMenu*>(object);
        break;
    case TYPE_TRACK:
        m_pCurrentTrack = dynamic_cast<CDvdTrack*>(object);
        break;
    case TYPE_PLAYLIST:
        m_pCurrentPlayList = dynamic_cast<CDvdPlayList*>(object);
        break;
    default:
        break;
    }
}

CDvdProjObj* CDvdProject::GetCurrent(int type) const
{
    switch (type) {
    case TYPE_MENU:
        return m_pCurrentMenu;
    case TYPE_TRACK:
        return m_pCurrentTrack;
    case TYPE_PLAYLIST:
        return m_pCurrentPlayList;
    default:
        return nullptr;
    }
}

void CDvdProject::SetFirstPlay(CDvdTgtProjObj* target)
{
    m_linkSource.Unlink(CDvdTgtProjObj::LinkOf(m_pFirstPlay));
    m_pFirstPlay = target;
    m_linkSource.Link(CDvdTgtProjObj::LinkOf(target));
}

CDvdMenu* CDvdProject::AddFirstMenu()
{
    CDvdMenu* menu = AddMenu(-1, nullptr);
    if (!menu)
        return nullptr;
    SetFirstPlay(menu);
    m_remote.SetKeyTarget(0, menu);
    m_remote.SetKeyTarget(1, menu);
    return menu;
}

CDvdKindTag* CDvdProject::GetCurrentMenuTag()
{
    return m_pCurrentMenu ? m_pCurrentMenu->GetKindTag() : nullptr;
}

CDvdKindTag* CDvdProject::GetCurrentTrackTag()
{
    return m_pCurrentTrack ? m_pCurrentTrack->GetKindTag() : nullptr;
}

// ---- Lists and lookups ------------------------------------------------------------

CPtrList* CDvdProject::ListOf(int type)
{
    return const_cast<CPtrList*>(std::as_const(*this).ListOf(type));
}

const CPtrList* CDvdProject::ListOf(int type) const
{
    switch (type) {
    case TYPE_MENU:
        return &m_menus;
    case TYPE_TRACK:
        return &m_tracks;
    case TYPE_PLAYLIST:
        return &m_playLists;
    default:
        return nullptr;
    }
}

POSITION CDvdProject::GetFirstPosition(int type) const
{
    const CPtrList* list = ListOf(type);
    return list ? list->GetHeadPosition() : nullptr;
}

CDvdProjObj* CDvdProject::GetNext(int type, POSITION& pos) const
{
    const CPtrList* list = ListOf(type);
    if (!list || !pos)
        return nullptr;
    return static_cast<CDvdProjObj*>(list->GetNext(pos));
}

CDvdProjObj* CDvdProject::GetNextProjObj(POSITION& pos) const
{
    // The three lists share one node kind, so any of their positions walks here.
    return pos ? static_cast<CDvdProjObj*>(m_menus.GetNext(pos)) : nullptr;
}

CDvdMenu* CDvdProject::GetMenuAt(int index) const
{
    return At<CDvdMenu>(m_menus, index);
}

CDvdTrack* CDvdProject::GetTrackAt(int index) const
{
    return At<CDvdTrack>(m_tracks, index);
}

CDvdPlayList* CDvdProject::GetPlayListAt(int index) const
{
    return At<CDvdPlayList>(m_playLists, index);
}

CDvdProjObj* CDvdProject::GetObjectAt(int type, int index) const
{
    const CPtrList* list = ListOf(type);
    return list ? At<CDvdProjObj>(*list, index) : nullptr;
}

CDvdProjObj* CDvdProject::FindObject(int type, std::uint64_t identity) const
{
    if (identity == 0)
        return nullptr;
    for (POSITION pos = GetFirstPosition(type); pos;) {
        CDvdProjObj* object = GetNext(type, pos);
        if (object->GetIdentity() == identity)
            return object;
    }
    return nullptr;
}

int CDvdProject::GetMenuIndex(const CDvdMenu* menu) const
{
    return IndexOf(m_menus, menu);
}

int CDvdProject::GetTrackIndex(const CDvdTrack* track) const
{
    return IndexOf(m_tracks, track);
}

int CDvdProject::GetPlayListIndex(const CDvdPlayList* list) const
{
    return IndexOf(m_playLists, list);
}

int CDvdProject::GetObjectIndex(int type, const CDvdProjObj* object) const
{
    const CPtrList* list = ListOf(type);
    return list && object ? IndexOf(*list, object) : -1;
}

int CDvdProject::GetObjectType(const CDvdProjObj* object)
{
    if (dynamic_cast<const CDvdMenu*>(object))
        return TYPE_MENU;
    if (dynamic_cast<const CDvdTrack*>(object))
        return TYPE_TRACK;
    if (dynamic_cast<const CDvdPlayList*>(object))
        return TYPE_PLAYLIST;
    return -1;
}

void CDvdProject::Insert(CPtrList& list, CDvdProjObj* object, int index)
{
    const POSITION at = index >= 0 ? list.FindIndex(index) : nullptr;
    if (at)
        list.InsertBefore(at, object);
    else
        list.AddTail(object);
}

void CDvdProject::MoveObject(int type, CDvdProjObj* object, int index)
{
    CPtrList* list = ListOf(type);
    const POSITION pos = list && object ? list->Find(object) : nullptr;
    if (!pos)
        return;
    list->RemoveAt(pos);
    Insert(*list, object, index);
}

void CDvdProject::MoveMenu(CDvdMenu* menu, int index)
{
    MoveObject(TYPE_MENU, menu, index);
}

void CDvdProject::MoveTrack(CDvdTrack* track, int index)
{
    MoveObject(TYPE_TRACK, track, index);
}

void CDvdProject::MovePlayList(CDvdPlayList* list, int index)
{
    MoveObject(TYPE_PLAYLIST, list, index);
}

// ---- Creation and deletion ---------------------------------------------------------

CString CDvdProject::MakeName(const CPtrList& list, const std::function<CString(int)>& format, int limit)
{
    // A wording without the number (a missing text) can give no other name.
    if (format(1) == format(2))
        return format(1);
    for (int number = 1;; ++number) {
        CString name = format(number);
        if (number == limit)
            return name;
        bool taken = false;
        for (POSITION pos = list.GetHeadPosition(); pos && !taken;)
            taken = name == static_cast<const CDvdProjObj*>(list.GetNext(pos))->GetName();
        if (!taken)
            return name;
    }
}

CDvdMenu* CDvdProject::AddMenu(int index, const CDvdMenu* source)
{
    if (GetMenuCount() > kMaxMenus - 1)
        return nullptr;
    const CString name = MakeName(m_menus, NumberedBy(kMenuNameText), kMaxMenus);
    auto* menu = new CDvdMenu;
    if (source)
        menu->CopyFrom(*source);
    menu->SetName(name);
    if (const CDvdMenu* first = GetMenuAt(0)) {
        menu->SetDisplayMode(first->GetDisplayMode());
        menu->SetPAL(first->GetPAL());
    }
    Insert(m_menus, menu, index);
    m_pCurrentMenu = menu;
    return menu;
}

CDvdTrack* CDvdProject::AddTrack(int index, const CDvdTrack* source)
{
    if (GetTrackCount() > kMaxTracks - 1)
        return nullptr;
    const CString word = CResString(kTrackNameText);
    const CString name = MakeName(
        m_tracks,
        [&word](int n) {
            CString text;
            text.Format(u"%s %d", static_cast<LPCTSTR>(word), n);
            return text;
        },
        kMaxTracks);
    auto* track = source ? static_cast<CDvdTrack*>(source->Clone()) : new CDvdTrack;
    track->SetName(name);
    Insert(m_tracks, track, index);
    m_pCurrentTrack = track;
    return track;
}

CDvdPlayList* CDvdProject::AddPlayList(int index, const CDvdPlayList* source)
{
    // No limit: the numbers go on until a name is free, so names stay unique.
    const CString name = MakeName(m_playLists, NumberedBy(kPlayListNameText), 0);
    auto* list = source ? static_cast<CDvdPlayList*>(source->Clone()) : new CDvdPlayList;
    list->SetName(name);
    Insert(m_playLists, list, index);
    m_pCurrentPlayList = list;
    return list;
}

CDvdProjObj* CDvdProject::AddObject(int type, int index, const CDvdProjObj* source)
{
    switch (type) {
    case TYPE_MENU:
        return AddMenu(index, dynamic_cast<const CDvdMenu*>(source));
    case TYPE_TRACK:
        return AddTrack(index, dynamic_cast<const CDvdTrack*>(source));
    case TYPE_PLAYLIST:
        return AddPlayList(index, dynamic_cast<const CDvdPlayList*>(source));
    default:
        return nullptr;
    }
}

void CDvdProject::DropCurrent(int type, const CDvdProjObj* object)
{
    if (GetCurrent(type) != object)
        return;
    const CPtrList* list = ListOf(type);
    POSITION pos = list->Find(const_cast<CDvdProjObj*>(object));
    POSITION next = pos;
    list->GetNext(next);
    POSITION prev = pos;
    list->GetPrev(prev);
    CDvdProjObj* successor = nullptr;
    if (next)
        successor = static_cast<CDvdProjObj*>(list->GetAt(next));
    else if (prev)
        successor = static_cast<CDvdProjObj*>(list->GetAt(prev));
    SetCurrent(type, successor);
}

void CDvdProject::DeleteObject(int type, CDvdProjObj* object)
{
    CPtrList* list = ListOf(type);
    const POSITION pos = list && object ? list->Find(object) : nullptr;
    if (!pos)
        return;
    DropCurrent(type, object);
    list->RemoveAt(pos);
    if (IsBound(*this))
        CGlobal::Instance().AnnounceObjectGone(object);
    CProjLoadScope::DeleteOwned(object);
}

void CDvdProject::DeleteMenu(CDvdMenu* menu)
{
    DeleteObject(TYPE_MENU, menu);
}

void CDvdProject::DeleteTrack(CDvdTrack* track)
{
    DeleteObject(TYPE_TRACK, track);
}

void CDvdProject::DeletePlayList(CDvdPlayList* list)
{
    DeleteObject(TYPE_PLAYLIST, list);
}

// ---- Link slots ---------------------------------------------------------------------

CString CDvdProject::GetLinkSlotName(int slot) const
{
    if (slot == 0)
        return CResString(kFirstPlayText);
    if (slot > 0 && slot < kSlotCount)
        return m_remote.GetLinkSlotName(slot - 1);
    return CString();
}

CDvdTgtProjObj* CDvdProject::GetLinkSlotTarget(int slot) const
{
    if (slot == 0)
        return m_pFirstPlay;
    if (slot > 0 && slot < kSlotCount)
        return m_remote.GetKeyTarget(slot - 1);
    return nullptr;
}

void CDvdProject::SetLinkSlotTarget(int slot, CDvdTgtProjObj* target)
{
    if (slot == 0)
        SetFirstPlay(target);
    else if (slot > 0 && slot < kSlotCount)
        m_remote.SetKeyTarget(slot - 1, target);
}

bool CDvdProject::CanLink(const CLinkTarget*) const
{
    return true;
}

void CDvdProject::OnLinkTargetDeleted(CLinkTarget* target)
{
    if (CDvdTgtProjObj::IsLinkOf(m_pFirstPlay, target))
        m_pFirstPlay = nullptr;
}
