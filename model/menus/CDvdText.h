#pragma once
// A text with its font and colours: a button caption, a free text on a menu,
// a subtitle. It measures and draws itself through the drawing layer, fits
// its font size into a box, reads and writes its style as a setting, and is
// written in place inside its owner's record. Every change is reported to
// the owner through CPartOwner::OnPartChanged.

#include "model/menus/CPart.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

class CDC;
class CFont;
class MD5;

class CDvdText : public CObject, public CPart {
    DECLARE_SERIAL(CDvdText)
public:
    // Style flags. One flag of each alignment group is set at a time.
    static constexpr UINT STYLE_BOLD = 0x02;
    static constexpr UINT STYLE_ITALIC = 0x04;
    static constexpr UINT STYLE_UNDERLINE = 0x08;
    static constexpr UINT STYLE_LEFT = 0x10;
    static constexpr UINT STYLE_CENTER = 0x20;
    static constexpr UINT STYLE_RIGHT = 0x40;
    static constexpr UINT STYLE_HMASK = 0x70;
    static constexpr UINT STYLE_TOP = 0x80;
    static constexpr UINT STYLE_MIDDLE = 0x100;
    static constexpr UINT STYLE_BOTTOM = 0x200;
    static constexpr UINT STYLE_VMASK = 0x380;
    /// Centred and bottom-aligned.
    static constexpr UINT STYLE_DEFAULT = STYLE_CENTER | STYLE_BOTTOM;
    /// FitSize never settles below this size.
    static constexpr UINT kMinFitSize = 6;
    /// Face names longer than this are cut for the font.
    static constexpr int kMaxFaceLength = LF_FACESIZE - 1;

    /// An empty text in the "TxtStyle" setting's style; when that setting is
    /// damaged, in its default style (Arial 12, centred and bottom-aligned,
    /// black, no outline, white outline colour).
    CDvdText();
    /// Copies the text and its style; the copy has no owner.
    CDvdText(const CDvdText& other);
    CDvdText& operator=(const CDvdText&) = delete;
    ~CDvdText() override;

    /// Text, face, then size, style, colour, outline width and outline colour
    /// as 32-bit values. Reading notifies the owner at the end.
    void Serialize(CArchive& ar) override;
    /// The text and face, then the five numbers.
    virtual void AddToDigest(MD5& digest) const;

    /// Copies text and style (nothing for itself), then notifies the owner.
    void Assign(const CDvdText& other);
    /// Copies the style only, then notifies the owner.
    void AssignStyle(const CDvdText& other);
    bool IsEqual(const CDvdText& other) const;
    bool IsDifferent(const CDvdText& other) const { return !IsEqual(other); }
    /// An empty text in the "TxtStyle" setting's style; no notification.
    void Reset();

    // Setters store the value and notify the owner. Null texts store empty.
    void SetText(LPCTSTR text);
    void SetFaceName(LPCTSTR face);
    void SetSize(UINT size);
    void SetStyle(UINT style);
    void SetColor(COLORREF color);
    void SetOutlineWidth(int width);
    void SetOutlineColor(COLORREF color);

    const CString& GetText() const { return m_strText; }
    const CString& GetFaceName() const { return m_strFace; }
    UINT GetSize() const { return m_nSize; }
    UINT GetStyle() const { return m_nStyle; }
    COLORREF GetColor() const { return m_color; }
    int GetOutlineWidth() const { return m_nOutlineWidth; }
    COLORREF GetOutlineColor() const { return m_outlineColor; }

    /// Draws (and measures) the letters narrowed across to percent of their
    /// width (100: as designed), hinted at that width: a text drawn for a
    /// picture of fewer columns than it is shown across keeps every stroke.
    /// Drawing only: not part of the style, never saved or compared; a copy
    /// keeps it.
    void SetWidthPercent(int percent) { m_nWidthPercent = percent; }
    int GetWidthPercent() const { return m_nWidthPercent; }

    /// Reads face, size, style, colour, outline width and outline colour from
    /// a setting of six comma-terminated fields ("Arial,12,544,0,0,0xFFFFFF,";
    /// numbers in decimal, "0x" hexadecimal or leading-0 octal). False, with
    /// nothing changed, when the setting has fewer fields. No notification.
    bool LoadStyle(int settingId);
    /// Writes the style into the setting in the same form.
    void SaveStyle(int settingId) const;

    /// The rectangle the text needs at size (0: its own size), from (0, 0),
    /// never smaller than 1 x 1; written to rect when given. An outlined
    /// text's rectangle holds every pixel of its letters and outline.
    RECT CalcRect(RECT* rect, BOOL smooth, UINT size = 0) const;
    /// Draws the text into rect (aligned by the style's horizontal flag);
    /// an outlined text inside the margin CalcRect gives it, so drawn into
    /// its CalcRect it reaches no pixel outside. Nothing for an empty text.
    void Draw(CDC* dc, const RECT* rect, BOOL smooth) const;
    /// Finds the size at which the text just fits width x height (0: no bound
    /// in that direction) and takes it, notifying the owner once. False, with
    /// nothing changed, when it would settle below kMinFitSize, when both
    /// bounds are 0, and for an empty text.
    bool FitSize(UINT width, UINT height);

    /// The DrawText format of the style: no prefixes, no clipping, aligned
    /// left, right or centred.
    UINT GetDrawFormat() const;
    /// Fills log as the text's font at size (0: its own) would be made; false
    /// when the face is empty (the stock ANSI_VAR_FONT stands in then).
    bool GetLogFont(LOGFONT& log, UINT size, BOOL smooth) const;
    /// Makes the text's font at size (0: its own) in font and selects it into
    /// dc (the stock ANSI_VAR_FONT for an empty face); returns the font it
    /// replaced, for the caller to select back before font goes.
    HGDIOBJ SelectFont(CDC& dc, CFont& font, UINT size, BOOL smooth) const;
    /// How far the drawing of text, in this style and laid out from (0, 0),
    /// reaches past the box DrawText measures for it on each side, in
    /// pixels: its letters' outlines stroked with the outline's pen. All 0
    /// without an outline. dc has the text's font selected (SelectFont).
    RECT GetInkReach(CDC& dc, const CString& text) const;

private:
    // Measures (draw false) or draws one rectangle; the rectangle is updated
    // when measuring.
    void Render(CDC& dc, RECT& rect, UINT size, BOOL smooth, bool draw) const;
    void CopyStyle(const CDvdText& other);

    CString m_strText;  // lines separated by CR LF
    CString m_strFace;
    UINT m_nSize = 12;  // points
    UINT m_nStyle = STYLE_DEFAULT;
    COLORREF m_color = 0;
    int m_nOutlineWidth = 0; // pixels; no outline at 0 or less
    COLORREF m_outlineColor = 0x00FFFFFF;
    int m_nWidthPercent = 100; // drawing only
};
