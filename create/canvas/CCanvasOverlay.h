#pragma once
// The overlay of the menu canvas, over the picture and highlight layers: a frame
// around every object of the canvas model (grey, orange when selected, with drag
// handles and optionally the object's name), button outlines, guide and ruler-marker
// lines, the four shaded TV-safe margins, the rubber band of a drag selection and a
// centred hint while the menu is empty. Untextured coloured primitives and fonts only;
// the build never uses it. Colours are ARGB.
//
// Codes: 802 D3D_RENDER_FAIL, 810 D3D_CANNOT_DRAW_TEXT, 812 D3D_CANNOT_CREATE_FONT,
// 815 D3D_CANNOT_BUILD_MEDIA_OBJ_LIST (not in a view), 816 D3D_CANNOT_MODIFY_MEDIA_OBJ
// (no frame for the object).

#include "create/CD3DView.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <map>
#include <vector>

class CDvdMenu;
class CDvdMenuObj;

/// One object of the canvas as the overlay sees it.
class CCanvasOverlayObject {
public:
    virtual ~CCanvasOverlayObject() = default;
    /// The object's rectangle in menu pixels at zoom.
    virtual RECT GetRect(double zoom) const = 0;
    /// The menu object shown (its name, kind and handles).
    virtual CDvdMenuObj* GetMenuObject() const = 0;
};

/// The canvas model the overlay draws: the bound menu and its objects in order. It is
/// the overlay's scene source.
class CCanvasOverlayModel : public CObject {
public:
    virtual CDvdMenu* GetMenu() const = 0;
    virtual int GetObjectCount() const = 0;
    virtual CCanvasOverlayObject* GetObjectAt(int index) const = 0;
};

/// A rectangle (filled and/or outlined) with up to 8 handles and a name.
class CCanvasOverlayFrame : public CD3DDrawable {
public:
    static constexpr int kMaxHandles = 8;
    static constexpr DWORD kGrey = 0xC0404040;

    CCanvasOverlayFrame() = default;
    ~CCanvasOverlayFrame() override;

    void SetDevice(IDirect3DDevice8* device) override;
    int Draw() override;

    void SetRects(const RECT& rect, const RECT& textRect);
    void SetFilled(bool filled);
    void SetOutlined(bool outlined);
    void ShowName(bool show);
    void SetColour(DWORD argb);
    DWORD GetColour() const;
    /// At most kMaxHandles are kept (canvas coordinates).
    void SetHandles(const std::vector<RECT>& handles);
    int GetHandleCount() const;
    void SetName(const CString& name);

    bool IsFilled() const;
    bool IsOutlined() const;
    bool IsNameShown() const;
    RECT GetRect() const;

private:
    RECT m_rect{0, 0, 0, 0};       // canvas coordinates
    RECT m_textRect{0, 0, 0, 0};   // pixels: where the name is drawn
    bool m_filled = false;
    bool m_outlined = false;
    bool m_showName = true;
    DWORD m_colour = kGrey;
    int m_handleCount = 0;
    RECT m_handles[kMaxHandles]{};
    ID3DXFont* m_pFont = nullptr;  // made on first need
    CString m_name;
    mutable CCriticalSection m_lock;  // guards everything above
};

/// A set of lines, each two vertices.
class CCanvasLineSet : public CD3DDrawable {
public:
    explicit CCanvasLineSet(DWORD colour = 0xC0007FC0) : m_colour(colour) {}
    int Draw() override;
    /// x, y pairs of line ends in canvas coordinates.
    void SetLines(const std::vector<float>& ends);
    void SetVisible(bool visible);
    bool IsVisible() const;
    int GetLineCount() const;
    /// The line ends, for tests.
    std::vector<float> GetLineEnds() const;

private:
    bool m_visible = true;
    DWORD m_colour;
    std::vector<float> m_ends;
    mutable CCriticalSection m_lock;  // guards everything above
};

/// A caption drawn into a pixel rectangle.
class CCanvasOverlayText : public CD3DDrawable {
public:
    ~CCanvasOverlayText() override;
    int Draw() override;
    void SetDevice(IDirect3DDevice8* device) override;
    /// Takes the font (owned from now on).
    void SetFont(ID3DXFont* font);
    void SetText(const CString& text);
    void SetRect(const RECT& rect);
    void SetVisible(bool visible);
    bool IsVisible() const;
    RECT GetRect() const;

private:
    bool m_visible = true;
    RECT m_rect{0, 0, 0, 0};
    ID3DXFont* m_pFont = nullptr;
    CString m_text;
    // The items' frame grey: it reads on the white of an empty menu.
    DWORD m_colour = CCanvasOverlayFrame::kGrey;
    mutable CCriticalSection m_lock;  // guards everything above
};

class CCanvasOverlayScene : public CD3DScene {
public:
    static constexpr DWORD kFirstSelected = 0xC0C07F00;
    static constexpr DWORD kFurtherSelected = 0xC0E0AF00;
    static constexpr DWORD kMarginColour = 0x7F7F4040;
    static constexpr DWORD kGuideColour = 0xC0007FC0;
    static constexpr DWORD kMarkerColour = 0xC07FC000;
    static constexpr UINT kEmptyMenuText = 584;

    CCanvasOverlayScene();
    ~CCanvasOverlayScene() override;

    int Build() override;
    void Clear() override;
    /// As UpdateItem, and the name is read again.
    virtual int RefreshItem(CCanvasOverlayObject* object);

    int AddItem(CCanvasOverlayObject* object);
    int UpdateItem(CCanvasOverlayObject* object);
    int RemoveItem(CCanvasOverlayObject* object);
    /// Without add the selection is emptied first; object (none: nobody) joins it.
    void SetSelection(CCanvasOverlayObject* object, bool add);
    void Deselect(CCanvasOverlayObject* object);
    /// An empty rectangle hides the rubber band.
    void SetRubberBand(const RECT& pixels);
    /// Pixel positions along the width (vertical) or the height; the set is emptied
    /// first and stays empty for no positions.
    void SetGuideLines(bool vertical, const std::vector<int>& positions);
    /// None empties the set; an empty list changes nothing.
    void SetMarkerLines(bool vertical, const std::vector<int>* positions);
    void ShowGuideLines(bool on);
    void ShowSafeArea(bool on);
    void ShowEmptyHint(bool on);
    void ShowButtonOutlines(bool on);
    void ShowItemNames(bool on);

    // For the canvas and tests.
    CCanvasOverlayFrame* GetFrame(const CCanvasOverlayObject* object) const;
    CCanvasOverlayFrame& GetMargin(int index) { return m_margins[index]; }  // top, bottom, left, right
    CCanvasOverlayFrame& GetRubberBand() { return m_rubberBand; }
    CCanvasLineSet& GetLineSet(int index) { return m_lines[index]; }  // guides v, h; markers v, h
    CCanvasOverlayText& GetHint() { return m_hint; }
    const std::vector<CCanvasOverlayFrame*>& GetSelection() const { return m_selection; }
    /// Pixels to the centred canvas system of the last Build.
    RECT ToSceneRect(const RECT& pixels) const;

private:
    int AddFrame(CCanvasOverlayObject* object, CD3DDrawList& list);
    void ReadFrame(CCanvasOverlayObject* object, CCanvasOverlayFrame& frame, bool name);
    void GiveHandles(CCanvasOverlayObject* object, CCanvasOverlayFrame& frame) const;
    int BuildHint(CD3DDrawList& list);
    CCanvasOverlayObject* FindObject(const CCanvasOverlayFrame* frame) const;
    std::vector<float> LineEnds(bool vertical, const std::vector<int>& positions) const;

    std::map<CCanvasOverlayObject*, CCanvasOverlayFrame*> m_frames;  // owned frames
    std::vector<CCanvasOverlayFrame*> m_buttons;
    std::vector<CCanvasOverlayFrame*> m_selection;  // first selected first
    int m_width = 0;
    int m_height = 0;
    CCanvasOverlayFrame m_rubberBand;
    CCanvasLineSet m_lines[4];
    CCanvasOverlayText m_hint;
    CCanvasOverlayFrame m_margins[4];
    bool m_showButtonOutlines = true;
    bool m_showItemNames = true;
};
