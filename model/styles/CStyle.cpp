#include "model/styles/CStyle.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetImage.h"
#include "assets/loaders/CAssetIni.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLBmp.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CStyle, CObject, 0)

CStyle::CStyle() = default;

CStyle::CStyle(const CStyle& other)
    : CObject(), m_definition(other.m_definition), m_strName(other.m_strName),
      m_icon(other.m_icon ? other.m_icon->Clone() : nullptr)
{
}

CStyle::~CStyle() = default;

void CStyle::Serialize(CArchive& ar)
{
    m_definition.Serialize(ar);
    if (ar.IsStoring())
        ar << m_strName;
    else
        ar >> m_strName;
}

int CStyle::LoadDefinition(CDefinitionText*, const CAssetToken&)
{
    return UNIMPLEMENTED;
}

int CStyle::LoadSection(CDefinitionText*, const CString&, const CAssetToken&)
{
    return UNIMPLEMENTED;
}

int CStyle::ApplyTo(CDvdMenu*)
{
    return UNIMPLEMENTED;
}

int CStyle::ApplyToButton(CDvdMenuButton*)
{
    return UNIMPLEMENTED;
}

int CStyle::ApplyToDropZone(CDvdMenuDropZone*)
{
    return UNIMPLEMENTED;
}

int CStyle::ApplyToText(CDvdMenuText*)
{
    return UNIMPLEMENTED;
}

void CStyle::Assign(const CStyle& other)
{
    if (&other == this)
        return;
    m_definition = other.m_definition;
    m_strName = other.m_strName;
    m_icon.reset(other.m_icon ? other.m_icon->Clone() : nullptr);
}

void CStyle::ClearBase()
{
    m_definition.Empty();
    m_strName.Empty();
    m_icon.reset();
}

CDefinitionText* CStyle::FindDefinition(const CAssetToken& token)
{
    if (token.IsEmpty())
        return nullptr;
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    return asset ? dynamic_cast<CDefinitionText*>(asset->GetInterface(ASSET_CAP_DEFINITION)) : nullptr;
}

CString CStyle::SectionName(const CString& prefix, LPCTSTR name)
{
    return prefix.IsEmpty() ? CString(name) : prefix + u":" + name;
}

int CStyle::Load(const CAssetToken& token)
{
    m_definition = token;
    const CString& path = token.GetPath();
    m_strName = path.Mid(path.ReverseFind(u'\\') + 1);
    CDefinitionText* definition = FindDefinition(token);
    if (!definition)
        return ASSET_INCOMPAT_TYPE;
    if (const int status = LoadDefinition(definition, token))
        return status;
    return LoadSection(definition, CString(), token);
}

int CStyle::LoadIcon(CDefinitionText* definition, const CAssetToken& token)
{
    m_icon.reset();
    if (!definition)
        return ASSET_INVALID;
    const CString value = definition->GetString(u"ICON", u"asset");
    if (value.IsEmpty())
        return ASSET_INVALID;
    CAsset* asset = CAssetManager::Instance().GetAsset(CAssetToken(token, value));
    if (!asset)
        return ASSET_INVALID;
    if (CAssetInterface* layered = asset->GetInterface(ASSET_CAP_LAYERED)) {
        auto layers = std::make_unique<CVisualLayers>(layered);
        layers->m_layerNames.push_back(definition->GetString(u"ICON", u"layer"));
        m_icon = std::move(layers);
        return 0;
    }
    if (CAssetInterface* still = asset->GetInterface(ASSET_CAP_IMAGE)) {
        m_icon = std::make_unique<CVisualStill>(still);
        return 0;
    }
    return ASSET_INVALID;
}

std::unique_ptr<PLBmp> CStyle::GetIconImage(int width, int height) const
{
    return FitSourcePicture(m_icon.get(), width, height);
}

void CStyle::ReloadDefinition()
{
    m_icon.reset();
    (void)LoadDefinition(FindDefinition(m_definition), m_definition);
}
