/*
 * Fills a styled text from a "TEXT" section and hands copies of it to menu buttons and text items.
 * Loading lays the section over what the text already holds, so apart from the required "value" a
 * key left out keeps its earlier setting. Both apply methods refuse a null item and otherwise copy
 * the whole text, so nothing of the item's former text is merged in.
 */
#include "model/styles/CStyleText.h"

#include "assets/loaders/CAssetIni.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CWidget.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CStyleText, CStyle, 0)

namespace {

// A "true"/other flag key: set for "true", cleared for any other non-empty
// value, untouched when empty.
void ReadFlag(CDefinitionText& definition, const CString& section, LPCTSTR key, UINT flag, UINT& style)
{
    const CString value = definition.GetString(section, key);
    if (value.IsEmpty())
        return;
    // "TRUE" sets the flag too, while "yes" or "1" clears it.
    if (value.CompareNoCase(u"true") == 0)
        style |= flag;
    else
        style &= ~flag;
}

} // namespace

CStyleText::CStyleText() = default;

CStyleText::CStyleText(const CStyleText& other) : CStyle(other), m_text(other.m_text) {}

CStyleText::~CStyleText()
{
    Reset();
}

void CStyleText::Reset()
{
    m_text.Reset();
}

void CStyleText::Assign(const CStyleText& other)
{
    if (&other == this)
        return;
    CStyle::Assign(other);
    m_text.Assign(other.m_text);
}

void CStyleText::Serialize(CArchive& ar)
{
    CStyle::Serialize(ar);
    m_text.Serialize(ar);
}

int CStyleText::LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken&)
{
    if (!definition)
        return ASSET_INVALID;
    const CString section = SectionName(prefix, u"TEXT");
    if (!definition->HasSection(section))
        return 0;
    // Checked before the first setter runs, so a section without a value fails with the text
    // unchanged.
    const CString value = definition->GetString(section, u"value");
    if (value.IsEmpty())
        return ASSET_INVALID;
    m_text.SetText(value);
    const CString face = definition->GetString(section, u"font");
    if (!face.IsEmpty())
        m_text.SetFaceName(face);
    // Zero or less keeps the present size; the test also stops a negative number from becoming a
    // huge UINT.
    const int size = definition->GetInt(section, u"ptsize");
    if (size > 0)
        m_text.SetSize(static_cast<UINT>(size));
    // Works on a copy of the present flags, so bits that no key names survive the final SetStyle.
    UINT style = m_text.GetStyle();
    ReadFlag(*definition, section, u"bold", CDvdText::STYLE_BOLD, style);
    ReadFlag(*definition, section, u"italic", CDvdText::STYLE_ITALIC, style);
    ReadFlag(*definition, section, u"underline", CDvdText::STYLE_UNDERLINE, style);
    const CString justify = definition->GetString(section, u"justify");
    if (!justify.IsEmpty()) {
        // The old alignment bits must go first, or "left" over a right-aligned text would leave
        // both set. Any unknown word centres.
        style &= ~CDvdText::STYLE_HMASK;
        if (justify.CompareNoCase(u"left") == 0)
            style |= CDvdText::STYLE_LEFT;
        else if (justify.CompareNoCase(u"right") == 0)
            style |= CDvdText::STYLE_RIGHT;
        else
            style |= CDvdText::STYLE_CENTER;
    }
    m_text.SetStyle(style);
    COLORREF color = 0;
    if (CWidget::ParseMaskColor(definition->GetString(section, u"color"), color))
        m_text.SetColor(color);
    return 0;
}

int CStyleText::ApplyToButton(CDvdMenuButton* button)
{
    if (!button)
        return FAIL_ERR;
    button->GetText().Assign(m_text);
    return 0;
}

int CStyleText::ApplyToText(CDvdMenuText* text)
{
    if (!text)
        return FAIL_ERR;
    text->GetText().Assign(m_text);
    return 0;
}
