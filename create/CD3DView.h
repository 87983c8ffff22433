#pragma once
// The Direct3D view and the scene base. A CD3DView holds one device, one
// clock and an ordered list of scene slots; Render clears the target, draws
// every valid slot's drawables in order (later scenes on top) and presents.
// A scene (CD3DScene) turns one project object into a list of drawables and
// keeps it current; the slot (CD3DSceneSlot) is the view's record of it.
//
// Locks: view, then scene, then slot (CD3DSceneLock takes scene then slot and
// releases in reverse). All are re-entrant. Render holds the view lock for
// the whole frame and each slot's lock while that slot draws, so a list is
// never drawn while a Build fills it.
//
// Build protocol of every scene (BeginBuild, SetProjection, BuildDrawables):
// empty the list and mark the slot invalid, Clear the old drawables, return
// 0 with nothing to show, set the orthographic projection of the source's
// size (centred, y up, z 0 to 1), create the drawables under the scene lock
// and mark the slot valid when that succeeded. A scene without a slot fails
// with 815.
//
// Results: 0, 802 D3D_RENDER_FAIL (no device), 803 D3D_PRESENT_FAIL (Present
// failed otherwise), 804 D3D_DEVICE_LOST, or the first drawable failure.

#include "platform/d3d8/D3D8.h"
#include "platform/msg/CSync.h"

#include <functional>
#include <vector>

class CD3DClock;
class CD3DScene;
class CObject;

/// The base of everything in a drawing list.
class CD3DDrawable {
public:
    CD3DDrawable() = default;
    virtual ~CD3DDrawable();
    CD3DDrawable(const CD3DDrawable&) = delete;
    CD3DDrawable& operator=(const CD3DDrawable&) = delete;

    /// Keeps a counted reference to device (none releases the old one).
    virtual void SetDevice(IDirect3DDevice8* device);
    /// Issues the draw calls inside the frame's BeginScene/EndScene; 0 or a code.
    virtual int Draw() = 0;

    IDirect3DDevice8* GetDevice() const { return m_pDevice; }

protected:
    IDirect3DDevice8* m_pDevice = nullptr;
};

using CD3DDrawList = std::vector<CD3DDrawable*>;

/// The view's record of one scene. The list refers to the scene's drawables;
/// the scene owns them.
class CD3DSceneSlot {
public:
    explicit CD3DSceneSlot(CD3DScene* scene) : m_pScene(scene) {}
    /// Resets a scene still linked to it (release and detach).
    ~CD3DSceneSlot();
    CD3DSceneSlot(const CD3DSceneSlot&) = delete;
    CD3DSceneSlot& operator=(const CD3DSceneSlot&) = delete;

    /// Draws the list under the slot lock while valid; stops at the first failure.
    int Draw();

    int m_valid = 0;            // nonzero: drawn (the highlight scene stores its state here)
    CD3DDrawList m_list;
    CD3DScene* m_pScene;        // not owned; none once the scene was deleted
    CCriticalSection m_lock;    // guards m_valid and m_list
};

/// Locks a scene and, when it has one, its slot; exposes the slot's list and
/// record (null without a slot).
class CD3DSceneLock {
public:
    explicit CD3DSceneLock(CD3DScene* scene);
    ~CD3DSceneLock();
    CD3DSceneLock(const CD3DSceneLock&) = delete;
    CD3DSceneLock& operator=(const CD3DSceneLock&) = delete;

    CD3DDrawList* m_pList = nullptr;
    CD3DSceneSlot* m_pSlot = nullptr;

private:
    CD3DScene* m_pScene;
};

class CD3DScene {
public:
    CD3DScene() = default;
    /// Detaches from the slot (left empty and invalid), drops the clock,
    /// releases the device and runs the base Clear. Subclasses call
    /// Reset(TRUE, TRUE) first in their own destructors.
    virtual ~CD3DScene();
    CD3DScene(const CD3DScene&) = delete;
    CD3DScene& operator=(const CD3DScene&) = delete;

    /// Rebuilds the drawables from the source.
    virtual int Build() = 0;
    /// Deletes the scene's drawables; nothing in the base.
    virtual void Clear() {}

    /// Stores the source; builds when a device is attached.
    int SetSource(CObject* source);
    /// Binds the scene to a view's device, clock and slot (leaving any former
    /// slot); builds when a device is given.
    int Attach(IDirect3DDevice8* device, CD3DClock* clock, CD3DSceneSlot* slot);
    /// Empties the slot's list and marks it invalid; with detach unlinks scene
    /// and slot; with release or detach drops clock and device; then Clear.
    void Reset(BOOL release, BOOL detach);

    CObject* GetSource() const { return m_pSource; }
    IDirect3DDevice8* GetDevice() const { return m_pDevice; }
    CD3DClock* GetClock() const { return m_pClock; }
    CD3DSceneSlot* GetSlot() const { return m_pSlot; }

protected:
    /// Build steps 1 and 2: empty list, invalid slot, Clear.
    void BeginBuild();
    /// Build step 4: the centred orthographic projection of w x h.
    void SetProjection(int width, int height);
    /// Build steps 5 and 6: make(list) under the scene lock appends the new
    /// drawables; 815 without a slot; the slot is valid when make answers 0.
    int BuildDrawables(const std::function<int(CD3DDrawList&)>& make);

    IDirect3DDevice8* m_pDevice = nullptr;
    CD3DClock* m_pClock = nullptr;
    CD3DSceneSlot* m_pSlot = nullptr;
    CCriticalSection m_lock;  // guards the links and the source
    CObject* m_pSource = nullptr;

private:
    friend class CD3DSceneLock;
    friend class CD3DView;
};

class CD3DView {
public:
    CD3DView() = default;
    /// Resets every scene, frees the slots, releases the device.
    virtual ~CD3DView();
    CD3DView(const CD3DView&) = delete;
    CD3DView& operator=(const CD3DView&) = delete;

    /// Appends a slot for scene and builds it when the view has a device; on
    /// failure the slot is dropped and the scene reset (not deleted).
    int AddScene(CD3DScene* scene);
    /// Releases every scene's resources, unbinds stages 0-7, takes the new
    /// device and clock and rebuilds every scene in slot order (the first
    /// failure stops and is returned). None and none keep the scenes empty.
    int SetDevice(IDirect3DDevice8* device, CD3DClock* clock);
    /// One frame: clear to colour, draw the valid slots, present when asked.
    int Render(BOOL present, D3DCOLOR clearColour);
    /// Resets every scene; with remove also frees the slot records.
    void ReleaseScenes(BOOL remove);
    int AttachSlot(CD3DSceneSlot* slot);
    int AttachAll();

    IDirect3DDevice8* GetDevice() const { return m_pDevice; }
    CD3DClock* GetClock() const { return m_pClock; }
    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }

private:
    void UnbindStages();

    IDirect3DDevice8* m_pDevice = nullptr;
    CD3DClock* m_pClock = nullptr;
    std::vector<CD3DSceneSlot*> m_slots;  // owned, in drawing order
    CCriticalSection m_lock;              // held by every public operation
};
