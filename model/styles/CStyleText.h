#pragma once
// A text style: a styled text with the name and definition of a style. It
// gives a button its caption or a free text its text, font, size, flags and
// colour. It has no file of its own: button and menu styles read it from a
// "TEXT" section ("<prefix>:TEXT" inside a menu style's entries).

#include "model/menus/CDvdText.h"
#include "model/styles/CStyle.h"

class CStyleText : public CStyle {
    DECLARE_SERIAL(CStyleText)
public:
    /// A default styled text.
    CStyleText();
    CStyleText(const CStyleText& other);
    ~CStyleText() override;

    /// The style part, then the styled text.
    void Serialize(CArchive& ar) override;
    /// The "TEXT" section of the prefix: 0 when there is none; 402 when it
    /// lacks "value".
    int LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token) override;
    /// The button's caption becomes a copy of the style's text.
    int ApplyToButton(CDvdMenuButton* button) override;
    /// The text item's text becomes a copy of the style's text.
    int ApplyToText(CDvdMenuText* text) override;

    /// Definition, name and styled text.
    void Assign(const CStyleText& other);
    /// The styled text becomes a new default text.
    void Reset();

    CDvdText& GetText() { return m_text; }
    const CDvdText& GetText() const { return m_text; }

private:
    CDvdText m_text;
};
