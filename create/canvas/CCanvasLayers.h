#pragma once
// The picture and button-highlight layers of the menu canvas. They draw what the
// build draws (they are the build's menu and highlight scenes) but are edited object
// by object: each keeps one drawable per menu object, and the canvas calls a layer for
// the one object the user added, changed, removed or reordered. Every drawable
// remembers what it last showed and touches the device only for what changed, so
// dragging an object re-sets its rectangle and reloads nothing.
//
// Codes: 815 D3D_CANNOT_BUILD_MEDIA_OBJ_LIST (the layer is in no view, or the object
// is of a kind the layer cannot show), 816 D3D_CANNOT_MODIFY_MEDIA_OBJ (the layer has
// no drawable for the object).

#include "create/CD3DHighlightQuad.h"
#include "create/CD3DItemDrawable.h"
#include "create/CD3DMenuScene.h"
#include "assets/core/CAssetToken.h"
#include "model/menus/CDvdText.h"

#include <cstdint>
#include <memory>

class CDvdMenuObj;
class CMenuVisual;
class CVisualSource;
class CWidget;

class CCanvasMediaScene;
class CCanvasHighlightScene;

/// One menu object on the picture layer.
class CCanvasItemDrawable : public CD3DItemDrawable {
public:
    CCanvasItemDrawable(CCanvasMediaScene* scene, CDvdMenuObj* object);
    ~CCanvasItemDrawable() override;

    /// Re-reads the object and sets what changed.
    virtual int Update() = 0;

    // Each does nothing and answers 0 when nothing changed.
    int SetItemRect(const RECT& pixels);
    /// None shows no picture.
    int SetVisual(CMenuVisual* visual);
    int SetWidget(CWidget* widget);
    int SetItemText(const CDvdText& text, POINT position);
    /// Forgets what the picture and the widget were set from, so that the
    /// next Update takes them again from their files (read again from disk
    /// under the same tokens).
    void ForgetSources();

    CDvdMenuObj* GetObject() const { return m_pObject; }

protected:
    CCanvasMediaScene* m_pScene;
    RECT m_rect{0, 0, 0, 0};
    CAssetToken m_visualToken;
    std::unique_ptr<CVisualSource> m_pValue;  // a copy of the visual's value object
    float m_scale = 1.0f;
    LONG m_offsetX = 0;
    LONG m_offsetY = 0;
    CAssetToken m_widgetToken;
    CDvdText m_text;
    POINT m_textPosition{0, 0};
    CDvdMenuObj* m_pObject;  // not owned
};

class CCanvasButtonDrawable : public CCanvasItemDrawable {
public:
    using CCanvasItemDrawable::CCanvasItemDrawable;
    int Update() override;
};

class CCanvasDropZoneDrawable : public CCanvasItemDrawable {
public:
    using CCanvasItemDrawable::CCanvasItemDrawable;
    int Update() override;
};

class CCanvasBackgroundDrawable : public CCanvasItemDrawable {
public:
    using CCanvasItemDrawable::CCanvasItemDrawable;
    int Update() override;
};

class CCanvasTextDrawable : public CCanvasItemDrawable {
public:
    using CCanvasItemDrawable::CCanvasItemDrawable;
    int Update() override;
};

/// One button or the background on the highlight layer.
class CCanvasHighlightDrawable : public CD3DHighlightQuad {
public:
    CCanvasHighlightDrawable(CCanvasHighlightScene* scene, CDvdMenuObj* object);
    ~CCanvasHighlightDrawable() override;

    virtual int Update() = 0;

    /// The picture: value (none clears it), recoloured from the reference colours to
    /// colours when given. Nothing happens when neither changed.
    int SetMask(CVisualSource* value, const std::uint32_t* colours);
    void SetItemRect(const RECT& pixels);

protected:
    CCanvasHighlightScene* m_pScene;
    std::unique_ptr<CVisualSource> m_pMask;
    std::uint32_t m_colours[4] = {0, 0, 0, 0};
    CDvdMenuObj* m_pObject;  // not owned
    RECT m_rect{0, 0, 0, 0};
};

class CCanvasButtonHighlight : public CCanvasHighlightDrawable {
public:
    using CCanvasHighlightDrawable::CCanvasHighlightDrawable;
    int Update() override;

private:
    CDvdText m_text;
    POINT m_textPosition{0, 0};
};

class CCanvasBackgroundHighlight : public CCanvasHighlightDrawable {
public:
    using CCanvasHighlightDrawable::CCanvasHighlightDrawable;
    int Update() override;
};

class CCanvasMediaScene : public CD3DMenuScene {
public:
    CCanvasMediaScene() = default;
    ~CCanvasMediaScene() override;

    /// A canvas drawable for a background, button, drop zone or text; 815 for others.
    int AddItem(CDvdMenuObj* object, CD3DDrawList& list) override;
    /// The object's drawable re-reads it; 816 without one.
    virtual int UpdateItem(CDvdMenuObj* object);
    /// As UpdateItem, the picture and widget taken again from their files.
    int ReloadItem(CDvdMenuObj* object);
    /// Adds a drawable at the top (an object that has one is updated instead); 815
    /// when the layer is in no view.
    virtual int InsertItem(CDvdMenuObj* object);
    /// Deletes the object's drawable; 816 without one.
    virtual int RemoveItem(CDvdMenuObj* object);
    /// Puts the object's drawable right after (after) or before the reference's; 816
    /// unless both have drawables in the drawing list.
    virtual int MoveItem(CDvdMenuObj* object, CDvdMenuObj* reference, bool after);
};

class CCanvasHighlightScene : public CD3DHighlightScene {
public:
    CCanvasHighlightScene() = default;
    ~CCanvasHighlightScene() override;

    /// A highlight drawable for the background or a button; 815 for others.
    int AddItem(CDvdMenuObj* object, CD3DDrawList& list) override;
    // While the button state is 0 these do nothing and answer 0; they act on buttons
    // (and, for UpdateItem, the background) only.
    virtual int UpdateItem(CDvdMenuObj* object);
    virtual int InsertItem(CDvdMenuObj* object);
    /// Answers 0 in every case.
    virtual int RemoveItem(CDvdMenuObj* object);
    /// Answers 0 in every case.
    virtual int MoveItem(CDvdMenuObj* object, CDvdMenuObj* reference, bool after);
};

/// Moves the drawable of object right after (after) or before reference's in list;
/// false when either is not in the list. Shared by the canvas layers.
bool MoveDrawable(CD3DDrawList& list, CD3DDrawable* object, CD3DDrawable* reference, bool after);
