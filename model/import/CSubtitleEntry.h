#pragma once
// One subtitle as a reader found it: a time interval with either a text
// (optionally styled) or an image file, optional colours, placement and a
// forced flag. Times count in the units of the list's time kind (seconds,
// frame numbers, or seconds whose two decimals carry a frame number). Every
// optional value reads -1 while the file did not give it.
//
// Entries live in a text-list asset as CTextListEntry objects;
// GetSubtitleEntry hands them out with their real type.

#include "assets/core/CAssetToken.h"
#include "assets/loaders/CAssetTextList.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <memory>

class CDvdText;

class CSubtitleEntry : public CTextListEntry {
public:
    /// Colour slots of a subpicture: 0 background, 1 emphasis 1,
    /// 2 emphasis 2, 3 pattern.
    static constexpr int kSlots = 4;
    /// The value of an optional field the file did not give.
    static constexpr int kNotGiven = -1;

    /// Which parts of the text style apply (GetTextStyle's mask).
    enum StyleMask : DWORD {
        STYLE_FACE = 0x01,       // face name
        STYLE_SIZE = 0x02,       // point size
        STYLE_EMPHASIS = 0x04,   // the style flags 0xE: bold, italic, underline
        STYLE_HALIGN = 0x08,     // the style flags 0x70
        STYLE_VALIGN = 0x10,     // the style flags 0x380
        STYLE_FLAG1 = 0x20,      // the style flag 0x1
    };

    /// Start and end 0, no text, no style, an empty token, every optional
    /// field not given.
    CSubtitleEntry();
    ~CSubtitleEntry() override;

    virtual void GetTimes(double& start, double& end) const;
    virtual void SetTimes(double start, double end);
    /// The placement; false when it is empty (left equals right or top
    /// equals bottom).
    virtual bool GetRect(RECT& rect) const;
    virtual bool IsImage() const;
    // Slots 0 to 3; -1 when not given, and for a slot outside 0..3.
    virtual int GetColorIndex(int slot) const;
    virtual int GetContrast(int slot) const;
    /// COLORREF (red in the low byte), or -1.
    virtual int GetRGB(int slot) const;
    /// Lines joined by CR LF; empty for an image entry.
    virtual CString GetText() const;
    /// The style and, through mask, which of its parts apply; none (mask 0)
    /// for an image entry or an entry without style.
    virtual const CDvdText* GetTextStyle(DWORD* mask) const;
    virtual const CAssetToken& GetImageToken() const;
    /// -1 when not given, else 0 or 1.
    virtual int GetForced() const;
    /// False when either time is negative; no reader gives one so far.
    virtual bool GetSecondInterval(double& start, double& end) const;

    // What the readers fill in. Slots outside 0..3 are ignored.
    void SetRect(const RECT& rect) { m_rect = rect; }
    void SetColorIndex(int slot, int index);
    void SetContrast(int slot, int contrast);
    void SetRGB(int slot, int color);
    void SetText(const CString& text) { m_strText = text; }
    /// Takes the style (null drops it) with the mask of the parts that apply.
    void SetTextStyle(std::unique_ptr<CDvdText> style, DWORD mask);
    /// Marks the entry as an image of the token.
    void SetImage(const CAssetToken& token);
    void SetForced(int forced) { m_nForced = forced; }

private:
    double m_dStart = 0.0;
    double m_dEnd = 0.0; // negative: the file gives no end
    RECT m_rect = {0, 0, 0, 0};
    int m_colorIndex[kSlots] = {kNotGiven, kNotGiven, kNotGiven, kNotGiven};
    int m_contrast[kSlots] = {kNotGiven, kNotGiven, kNotGiven, kNotGiven};
    int m_rgb[kSlots] = {kNotGiven, kNotGiven, kNotGiven, kNotGiven};
    [[maybe_unused]] int m_reserved = 0; // always 0
    BOOL m_bImage = FALSE;
    CString m_strText;
    std::unique_ptr<CDvdText> m_pTextStyle;
    DWORD m_dwStyleMask = 0;
    CAssetToken m_imageToken;
    int m_nForced = kNotGiven;
    double m_dSecondStart = -1.0;
    double m_dSecondEnd = -1.0;
};

/// Entry index of the list as a subtitle entry: none when the list has no
/// such entry or it is of another kind. status as CTextList::GetEntry gives.
CSubtitleEntry* GetSubtitleEntry(CTextList& list, int index, int* status = nullptr);
