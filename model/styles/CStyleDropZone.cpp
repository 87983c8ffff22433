#include "model/styles/CStyleDropZone.h"

#include "assets/loaders/CAssetIni.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuObj.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CStyleDropZone, CStyle, 0)
IMPLEMENT_SERIAL(CStyleButton, CStyleDropZone, 0)

namespace {

// Moves both ends of [lo, hi) so that it spans size about its centre; the
// half difference truncates toward zero, so an odd difference leaves one
// pixel over when shrinking and one short when growing. A size of 0 or less
// (a style without "SIZE") keeps the span: collapsing the item onto its
// centre would only lose its size.
void Resize(LONG& lo, LONG& hi, int size)
{
    if (size <= 0)
        return;
    const long long half = (static_cast<long long>(size) - (static_cast<long long>(hi) - lo)) / 2;
    const auto held = [](long long v) {
        const long long limit = MenuRect::kMaxStoredCoord;
        return static_cast<LONG>(v < -limit ? -limit : v > limit ? limit : v);
    };
    lo = held(lo - half);
    hi = held(hi + half);
}

} // namespace

// ---- CStyleDropZone ---------------------------------------------------------------------

CStyleDropZone::CStyleDropZone() = default;

CStyleDropZone::CStyleDropZone(const CStyleDropZone& other)
    : CStyle(other), m_visual(other.m_visual), m_widget(other.m_widget), m_nWidth(other.m_nWidth),
      m_nHeight(other.m_nHeight)
{
}

CStyleDropZone::~CStyleDropZone() = default;

void CStyleDropZone::Clear()
{
    ClearBase();
    m_nWidth = 0;
    m_nHeight = 0;
    m_widget.Load(CAssetToken());
    m_visual.SetSourceAndNotify(CAssetToken());
}

void CStyleDropZone::Assign(const CStyleDropZone& other)
{
    if (&other == this)
        return;
    Clear();
    CStyle::Assign(other);
    m_visual.Assign(other.m_visual);
    m_widget.Assign(other.m_widget);
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
}

int CStyleDropZone::LoadDefinition(CDefinitionText* definition, const CAssetToken& token)
{
    if (!definition || !definition->HasSection(u"DZDEF"))
        return ASSET_INCOMPAT_TYPE;
    m_strName = definition->GetString(u"DZDEF", u"name");
    return LoadIcon(definition, token);
}

int CStyleDropZone::LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token)
{
    if (!definition)
        return ASSET_INVALID;
    const CString widgetSection = SectionName(prefix, u"WIDGET");
    const CString widget = definition->GetString(widgetSection, u"asset");
    if (!widget.IsEmpty()) {
        if (const int status = m_widget.Load(CAssetToken(token, widget)))
            return status;
    }
    int result = 0;
    const CString visualSection = SectionName(prefix, u"VISUAL");
    const CString visual = definition->GetString(visualSection, u"asset");
    if (!visual.IsEmpty()) {
        if (m_visual.SetSourceAndNotify(CAssetToken(token, visual)) != 0) {
            result = ASSET_CANNOT_LOAD;
        } else {
            const double scale = definition->GetDouble(visualSection, u"scale");
            const int x = definition->GetInt(visualSection, u"offsetx");
            const int y = definition->GetInt(visualSection, u"offsety");
            if (scale >= CMenuVisual::kMinScale && scale <= CMenuVisual::kMaxScale)
                m_visual.SetScale(static_cast<float>(scale));
            if (x >= -CMenuVisual::kMaxOffset && x <= CMenuVisual::kMaxOffset && y >= -CMenuVisual::kMaxOffset &&
                y <= CMenuVisual::kMaxOffset)
                m_visual.SetOffset(x, y);
        }
    }
    const CString sizeSection = SectionName(prefix, u"SIZE");
    if (result == 0 && definition->HasSection(sizeSection)) {
        m_nWidth = definition->GetInt(sizeSection, u"width");
        m_nHeight = definition->GetInt(sizeSection, u"height");
    }
    return result;
}

int CStyleDropZone::ApplyToItem(CMenuItemVisualHost& item) const
{
    RECT rect{};
    item.GetFrameRect(rect);
    Resize(rect.left, rect.right, m_nWidth);
    Resize(rect.top, rect.bottom, m_nHeight);
    item.SetFrameRect(rect);
    item.SetVisual(&m_visual);
    item.SetWidget(&m_widget);
    return 0;
}

int CStyleDropZone::ApplyToButton(CDvdMenuButton* button)
{
    return button ? ApplyToItem(*button) : FAIL_ERR;
}

int CStyleDropZone::ApplyToDropZone(CDvdMenuDropZone* dropZone)
{
    return dropZone ? ApplyToItem(*dropZone) : FAIL_ERR;
}

void CStyleDropZone::Serialize(CArchive& ar)
{
    CStyle::Serialize(ar);
    m_visual.Serialize(ar);
    m_widget.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nWidth << m_nHeight;
        return;
    }
    ar >> m_nWidth >> m_nHeight;
    ReloadDefinition();
}

// ---- CStyleButton -----------------------------------------------------------------------

CStyleButton::CStyleButton() = default;

CStyleButton::CStyleButton(const CStyleButton& other)
    : CStyleDropZone(other), m_text(other.m_text), m_nTextPlacement(other.m_nTextPlacement),
      m_nIncludeHilite(other.m_nIncludeHilite), m_textOffset(other.m_textOffset)
{
}

CStyleButton::~CStyleButton() = default;

void CStyleButton::Clear()
{
    CStyleDropZone::Clear();
    m_text.Reset();
    m_nTextPlacement = CDvdMenuButton::TEXT_BELOW;
    m_nIncludeHilite = 0;
    m_textOffset = {0, 0};
}

void CStyleButton::Assign(const CStyleButton& other)
{
    if (&other == this)
        return;
    Clear();
    CStyleDropZone::Assign(other);
    m_text.Assign(other.m_text);
    m_nTextPlacement = other.m_nTextPlacement;
    m_nIncludeHilite = other.m_nIncludeHilite;
    m_textOffset = other.m_textOffset;
}

int CStyleButton::LoadDefinition(CDefinitionText* definition, const CAssetToken& token)
{
    if (definition && definition->HasSection(u"BTNDEF")) {
        m_strName = definition->GetString(u"BTNDEF", u"name");
        if (LoadIcon(definition, token) == 0)
            return 0;
    }
    return CStyleDropZone::LoadDefinition(definition, token);
}

int CStyleButton::LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token)
{
    if (!definition)
        return ASSET_INVALID;
    if (const int status = CStyleDropZone::LoadSection(definition, prefix, token))
        return status;
    const int status = m_text.LoadSection(definition, prefix, token);
    if (status)
        return status;
    const CString section = SectionName(prefix, u"TEXT");
    if (definition->HasSection(section)) {
        const CString position = definition->GetString(section, u"position");
        if (position.CompareNoCase(u"top") == 0)
            m_nTextPlacement = CDvdMenuButton::TEXT_ABOVE;
        else if (position.CompareNoCase(u"left") == 0)
            m_nTextPlacement = CDvdMenuButton::TEXT_LEFT;
        else if (position.CompareNoCase(u"right") == 0)
            m_nTextPlacement = CDvdMenuButton::TEXT_RIGHT;
        else if (position.CompareNoCase(u"center") == 0)
            m_nTextPlacement = CDvdMenuButton::TEXT_CENTRED;
        m_textOffset = {definition->GetInt(section, u"offsetx"), definition->GetInt(section, u"offsety")};
        const CString include = definition->GetString(section, u"includehl");
        if (!include.IsEmpty())
            m_nIncludeHilite = include.CompareNoCase(u"true") == 0 ? 1 : 0;
    }
    return status;
}

int CStyleButton::ApplyToButton(CDvdMenuButton* button)
{
    if (!button)
        return FAIL_ERR;
    if (const int status = ApplyToItem(*button))
        return status;
    if (const int status = m_text.ApplyToButton(button))
        return status;
    button->SetTextPlacement(m_nTextPlacement);
    button->SetTextOffset(m_textOffset.x, m_textOffset.y);
    button->SetTextVisible(m_nIncludeHilite);
    return 0;
}

int CStyleButton::ApplyToDropZone(CDvdMenuDropZone*)
{
    return ASSET_INCOMPAT_TYPE;
}

void CStyleButton::Serialize(CArchive& ar)
{
    CStyleDropZone::Serialize(ar);
    m_text.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nTextPlacement << m_nIncludeHilite << m_textOffset.x << m_textOffset.y;
        return;
    }
    ar >> m_nTextPlacement >> m_nIncludeHilite >> m_textOffset.x >> m_textOffset.y;
}
