/*
 * Runs the path from a device to a finished frame: a view owns slots, each slot links to one
 * scene, and the scene fills the slot's list with drawables that Render draws in order. Attaching
 * a scene resets it and builds it again from its stored source. Locks are taken in the order view,
 * scene, slot, and the same thread may take one again. Scenes are reset but not deleted by the
 * view, and the link between scene and slot is cleared when either goes away.
 */
#include "create/CD3DView.h"

#include "core/text/DvdErr.h"
#include "platform/d3d8/D3DX8.h"

// ---- Drawable ------------------------------------------------------------

CD3DDrawable::~CD3DDrawable()
{
    if (m_pDevice)
        m_pDevice->Release();
}

void CD3DDrawable::SetDevice(IDirect3DDevice8* device)
{
    // Adding the new reference first keeps the device alive when the same one is set again.
    if (device)
        device->AddRef();
    if (m_pDevice)
        m_pDevice->Release();
    m_pDevice = device;
}

// ---- Slot ------------------------------------------------------------------

CD3DSceneSlot::~CD3DSceneSlot()
{
    if (m_pScene)
        m_pScene->Reset(TRUE, TRUE);
}

int CD3DSceneSlot::Draw()
{
    // Held for the whole drawing: a rebuild needs this lock to empty the list before it deletes
    // the drawables.
    CSingleLock lock(&m_lock, TRUE);
    if (!m_valid)
        return 0;
    for (CD3DDrawable* drawable : m_list)
        if (int r = drawable->Draw())
            return r;
    return 0;
}

// ---- Scene lock ----------------------------------------------------------------

CD3DSceneLock::CD3DSceneLock(CD3DScene* scene) : m_pScene(scene)
{
    m_pScene->m_lock.Lock();
    if (CD3DSceneSlot* slot = m_pScene->m_pSlot) {
        slot->m_lock.Lock();
        // The slot is remembered because Reset may clear the scene's own pointer while this lock
        // is held; the destructor must still unlock it.
        m_pSlot = slot;
        m_pList = &slot->m_list;
    }
}

CD3DSceneLock::~CD3DSceneLock()
{
    if (m_pSlot)
        m_pSlot->m_lock.Unlock();
    m_pScene->m_lock.Unlock();
}

// ---- Scene -----------------------------------------------------------------------

CD3DScene::~CD3DScene()
{
    Reset(TRUE, TRUE);
}

int CD3DScene::SetSource(CObject* source)
{
    CSingleLock lock(&m_lock, TRUE);
    m_pSource = source;
    return m_pDevice ? Build() : 0;
}

int CD3DScene::Attach(IDirect3DDevice8* device, CD3DClock* clock, CD3DSceneSlot* slot)
{
    CSingleLock lock(&m_lock, TRUE);
    // Unlinks the old slot and drops the old device reference, so the caller must hold its own
    // reference to the device it passes.
    Reset(TRUE, TRUE);
    if (device)
        device->AddRef();
    m_pDevice = device;
    m_pClock = clock;
    m_pSlot = slot;
    if (slot) {
        CSingleLock slotLock(&slot->m_lock, TRUE);
        slot->m_pScene = this;
    }
    return device ? Build() : 0;
}

// With both flags off, just the slot's list and the drawables go. Release also drops device and
// clock; detach does that too and unlinks the slot. The source is kept, so a later Attach can
// build from it.
void CD3DScene::Reset(BOOL release, BOOL detach)
{
    CD3DSceneLock lock(this);
    if (lock.m_pSlot) {
        lock.m_pList->clear();
        lock.m_pSlot->m_valid = 0;
        if (detach) {
            lock.m_pSlot->m_pScene = nullptr;
            m_pSlot = nullptr;  // the lock still releases the slot it took
        }
    }
    if (release || detach) {
        m_pClock = nullptr;
        if (m_pDevice)
            m_pDevice->Release();
        m_pDevice = nullptr;
    }
    Clear();
}

void CD3DScene::BeginBuild()
{
    {
        CD3DSceneLock lock(this);
        if (lock.m_pSlot) {
            lock.m_pList->clear();
            lock.m_pSlot->m_valid = 0;
        }
    }
    Clear();
}

void CD3DScene::SetProjection(int width, int height)
{
    if (!m_pDevice)
        return;
    D3DXMATRIX projection;
    // One unit equals one step of width or height with the origin in the middle: a width of 768
    // spans -384 to 384.
    D3DXMatrixOrthoLH(&projection, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
}

int CD3DScene::BuildDrawables(const std::function<int(CD3DDrawList&)>& make)
{
    CD3DSceneLock lock(this);
    if (!lock.m_pSlot)
        return D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    const int result = make(*lock.m_pList);
    // A failed make may leave entries in the list; the cleared flag keeps them from being drawn
    // until BeginBuild empties it.
    lock.m_pSlot->m_valid = result == 0 ? 1 : 0;
    return result;
}

// ---- View --------------------------------------------------------------------------

CD3DView::~CD3DView()
{
    ReleaseScenes(TRUE);
    if (m_pDevice)
        m_pDevice->Release();
}

int CD3DView::AddScene(CD3DScene* scene)
{
    CSingleLock lock(&m_lock, TRUE);
    auto* slot = new CD3DSceneSlot(scene);
    // Links scene and slot without building, so that AttachSlot can find the scene through the
    // slot.
    scene->Attach(nullptr, nullptr, slot);
    if (m_pDevice) {
        if (int r = AttachSlot(slot)) {
            // The slot's destructor resets the scene, which gives back its device reference.
            delete slot;
            return r;
        }
    }
    m_slots.push_back(slot);
    return 0;
}

void CD3DView::UnbindStages()
{
    if (!m_pDevice)
        return;
    // A bound texture is still referenced by the device, so it could not be freed while it stays
    // on a stage.
    for (DWORD stage = 0; stage < D3D_MAX_TEXTURE_STAGES; ++stage)
        m_pDevice->SetTexture(stage, nullptr);
    m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

int CD3DView::SetDevice(IDirect3DDevice8* device, CD3DClock* clock)
{
    CSingleLock lock(&m_lock, TRUE);
    // Scenes let go first but stay linked to their slots, so AttachAll can find them again. The
    // stages are then cleared on the old device, before it is replaced.
    ReleaseScenes(FALSE);
    UnbindStages();
    if (device)
        device->AddRef();
    if (m_pDevice)
        m_pDevice->Release();
    m_pDevice = device;
    m_pClock = clock;
    return m_pDevice ? AttachAll() : 0;
}

int CD3DView::Render(BOOL present, D3DCOLOR clearColour)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_pDevice)
        return D3D_RENDER_FAIL;
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0);
    m_pDevice->BeginScene();
    int result = 0;
    for (CD3DSceneSlot* slot : m_slots) {
        if (result != 0)
            break;
        result = slot->Draw();
    }
    // Reached after a failed draw as well, to close BeginScene; such a frame is not presented.
    m_pDevice->EndScene();
    if (present && result == 0) {
        const HRESULT hr = m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
        if (hr == D3DERR_DEVICELOST || hr == D3DERR_DRIVERINTERNALERROR)
            return D3D_DEVICE_LOST;
        // Any other failure means the frame never reached the window.
        if (FAILED(hr))
            return D3D_PRESENT_FAIL;
    }
    return result;
}

void CD3DView::ReleaseScenes(BOOL remove)
{
    CSingleLock lock(&m_lock, TRUE);
    for (CD3DSceneSlot* slot : m_slots) {
        CD3DScene* scene = nullptr;
        {
            // The slot's lock is held just to read the pointer. Keeping it during Reset, which
            // locks the scene first, would reverse the lock order and could deadlock.
            CSingleLock slotLock(&slot->m_lock, TRUE);
            scene = slot->m_pScene;
        }
        if (scene)
            scene->Reset(TRUE, remove);
    }
    if (remove) {
        // The scenes were detached above, so these destructors find no scene left to reset.
        for (CD3DSceneSlot* slot : m_slots)
            delete slot;
        m_slots.clear();
        UnbindStages();
    }
}

int CD3DView::AttachSlot(CD3DSceneSlot* slot)
{
    CSingleLock lock(&m_lock, TRUE);
    CD3DScene* scene = nullptr;
    {
        CSingleLock slotLock(&slot->m_lock, TRUE);
        scene = slot->m_pScene;
    }
    // The scene's lock comes before the slot's, as everywhere else.
    if (!scene)
        return 0;
    CSingleLock sceneLock(&scene->m_lock, TRUE);
    CSingleLock slotLock(&slot->m_lock, TRUE);
    return scene->Attach(m_pDevice, m_pClock, slot);
}

int CD3DView::AttachAll()
{
    CSingleLock lock(&m_lock, TRUE);
    // Stops at the first failure; the slots after it stay without a device.
    for (CD3DSceneSlot* slot : m_slots)
        if (int r = AttachSlot(slot))
            return r;
    return 0;
}
