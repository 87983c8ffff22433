#pragma once
// Drop-zone and button styles. A drop-zone style (".ddz") gives a drop zone,
// or the frame of a button, its size, its picture or video and its widget
// shapes; a button style (".dbu") adds the caption: a text style and where
// the caption sits next to the button. Both are applied by drag and drop and
// serve as the entries of menu styles.

#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "model/styles/CStyle.h"
#include "model/styles/CStyleText.h"

class CMenuItemVisualHost;

class CStyleDropZone : public CStyle {
    DECLARE_SERIAL(CStyleDropZone)
public:
    /// Default visual and widget, size 0 x 0, no icon.
    CStyleDropZone();
    /// Copies every field and clones the icon.
    CStyleDropZone(const CStyleDropZone& other);
    ~CStyleDropZone() override;

    /// The style part, the visual, the widget, then width and height (32-bit
    /// each). Reading ends by reloading the definition (status ignored).
    void Serialize(CArchive& ar) override;
    /// "DZDEF" (406 without it) and the icon.
    int LoadDefinition(CDefinitionText* definition, const CAssetToken& token) override;
    /// Widget, visual and size of the prefix.
    int LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token) override;
    /// The button's frame.
    int ApplyToButton(CDvdMenuButton* button) override;
    int ApplyToDropZone(CDvdMenuDropZone* dropZone) override;

    /// Clears this style, then copies the other.
    void Assign(const CStyleDropZone& other);
    /// Empty definition and name, no icon, size 0 x 0, empty widget and
    /// visual.
    void Clear();
    /// Gives the item the style's size about the item's centre (a size of 0
    /// or less keeps that side), then copies of the visual and the widget.
    int ApplyToItem(CMenuItemVisualHost& item) const;

    const CMenuVisual& GetVisual() const { return m_visual; }
    const CWidget& GetWidget() const { return m_widget; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

protected:
    CMenuVisual m_visual;
    CWidget m_widget;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

class CStyleButton : public CStyleDropZone {
    DECLARE_SERIAL(CStyleButton)
public:
    /// Adds a default text style, placement below, no highlight inclusion,
    /// offset 0, 0.
    CStyleButton();
    CStyleButton(const CStyleButton& other);
    ~CStyleButton() override;

    /// The drop-zone part (with its reload), the text style, placement and
    /// include flag (32-bit each), then the text offset x and y.
    void Serialize(CArchive& ar) override;
    /// "BTNDEF" with a usable icon, else read as a drop-zone style.
    int LoadDefinition(CDefinitionText* definition, const CAssetToken& token) override;
    /// The drop-zone sections, then the text style and its placement keys.
    int LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token) override;
    /// Frame, caption, placement, offset and include flag.
    int ApplyToButton(CDvdMenuButton* button) override;
    /// 406: a button style is not for drop zones.
    int ApplyToDropZone(CDvdMenuDropZone* dropZone) override;

    void Assign(const CStyleButton& other);
    void Clear();

    const CStyleText& GetTextStyle() const { return m_text; }
    int GetTextPlacement() const { return m_nTextPlacement; }
    int GetIncludeHilite() const { return m_nIncludeHilite; }
    POINT GetTextOffset() const { return m_textOffset; }

protected:
    CStyleText m_text;
    int m_nTextPlacement = 0;
    int m_nIncludeHilite = 0;
    POINT m_textOffset{0, 0};
};
