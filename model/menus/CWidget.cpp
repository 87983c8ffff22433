/*
 * Fills a widget's role slots from the asset behind its token. A definition text names an asset
 * for each role, a layered picture supplies roles by layer name, and a plain still becomes the
 * shape with its silhouette as highlight. Load clears the old state, fills the roles, works out
 * whether the mask is blank and then tells the owner. Only the token is saved, so reading a
 * project builds the rest again through Load.
 */
#include "model/menus/CWidget.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetIni.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/md5/MD5.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLBmp.h"
#include "platform/ipp/IppImage.h"
#include "platform/mfc/CArchive.h"

#include <cstdlib>
#include <string>

IMPLEMENT_SERIAL(CWidget, CObject, 0)

namespace {

// Section names of the roles, in role order; also the layer names of a
// layered widget file for the roles it can carry.
constexpr LPCTSTR kRoleSections[CWidget::ROLE_COUNT] = {u"ICON", u"HIGHLIGHT", u"MASK", u"SHAPEMASK", u"SHAPE"};
// This list and kLayerRoles run in parallel: entry i of one belongs to entry i of the other.
// ROLE_SHAPEMASK has no layer.
constexpr LPCTSTR kRoleLayers[] = {u"Icon", u"Highlight", u"Mask", u"Shape"};
constexpr int kLayerRoles[] = {CWidget::ROLE_ICON, CWidget::ROLE_HIGHLIGHT, CWidget::ROLE_MASK, CWidget::ROLE_SHAPE};

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // ParseHexPairs takes -1 as the end of a number.
    return -1;
}

// Number keys of a definition: false when the value holds no number.
bool ParseNumber(const CString& text, double& value)
{
    const std::string narrow = CStringToAnsi(text);
    char* end = nullptr;
    value = std::strtod(narrow.c_str(), &end);
    // strtod leaves end at the start when it finds no number. Text after a number is ignored:
    // "2.5s" gives 2.5.
    return end != narrow.c_str();
}

// A decimal integer key; 0 when missing or not a number.
int IntKey(CDefinitionText& definition, LPCTSTR section, LPCTSTR key)
{
    const std::string narrow = CStringToAnsi(definition.GetString(section, key));
    return static_cast<int>(std::strtol(narrow.c_str(), nullptr, 10));
}

} // namespace

CWidget::CWidget(const CWidget& other)
    : CObject(), CPart(), m_token(other.m_token), m_strName(other.m_strName), m_maskColor(other.m_maskColor),
      m_bMaskBlank(other.m_bMaskBlank)
{
    // Each widget owns its role sources and shares only the interfaces behind them. The blank flag
    // is copied above, so no mask picture is read again.
    for (int role = 0; role < ROLE_COUNT; ++role)
        m_roles[role].reset(other.m_roles[role] ? other.m_roles[role]->Clone() : nullptr);
}

CWidget::~CWidget() = default;

CVisualSource* CWidget::GetRole(int role) const
{
    // An index out of range gives null, just like an empty role.
    return role >= 0 && role < ROLE_COUNT ? m_roles[role].get() : nullptr;
}

void CWidget::DropPictures()
{
    for (auto& picture : m_roles)
        picture.reset();
}

void CWidget::Assign(const CWidget& other)
{
    // Without this test DropPictures would empty the very roles that are to be cloned.
    if (&other == this)
        return;
    DropPictures();
    m_token = other.m_token;
    m_strName = other.m_strName;
    for (int role = 0; role < ROLE_COUNT; ++role)
        m_roles[role].reset(other.m_roles[role] ? other.m_roles[role]->Clone() : nullptr);
    m_maskColor = other.m_maskColor;
    m_bMaskBlank = other.m_bMaskBlank;
    NotifyOwner();
}

int CWidget::Load(const CAssetToken& token)
{
    // Everything is reset first, so after a failure the widget has no roles, no mask colour and no
    // blank flag left from the former token.
    DropPictures();
    m_strName.Empty();
    m_maskColor = 0;
    m_bMaskBlank = FALSE;
    m_token = token;
    int status = 0;
    if (token.IsEmpty()) {
        status = EMPTY_PATH;
    } else {
        const CString& path = token.GetPath();
        // The name is what follows the last backslash. Without one ReverseFind gives -1, so Mid(0)
        // takes the whole path. A definition puts its own name in place of this one.
        m_strName = path.Mid(path.ReverseFind(u'\\') + 1);
        CAsset* asset = CAssetManager::Instance().GetAsset(token);
        if (!asset) {
            status = ASSET_CANNOT_LOAD;
        } else if (auto* definition = dynamic_cast<CDefinitionText*>(asset->GetInterface(ASSET_CAP_DEFINITION))) {
            status = LoadDefinition(*definition);
        } else if (auto* layered = dynamic_cast<CLayeredImage*>(asset->GetInterface(ASSET_CAP_LAYERED))) {
            CStringArray names;
            status = layered->GetLayerNames(names);
            // One layer with an unknown name rejects the whole file. The comparison respects case,
            // so "icon" does not match "Icon".
            for (INT_PTR i = 0; status == 0 && i < names.GetSize(); ++i) {
                bool known = false;
                for (LPCTSTR layer : kRoleLayers)
                    known = known || names[i] == layer;
                if (!known)
                    status = ASSET_INCOMPAT_TYPE;
            }
            // Each listed role is set even when the file lacks its layer, so a role that is
            // present does not prove that the layer is.
            for (int i = 0; status == 0 && i < 4; ++i) {
                auto layers = std::make_unique<CVisualLayers>(layered);
                layers->m_layerNames.push_back(kRoleLayers[i]);
                m_roles[kLayerRoles[i]] = std::move(layers);
            }
        } else if (auto* still = dynamic_cast<CImageSource*>(asset->GetInterface(ASSET_CAP_IMAGE))) {
            m_roles[ROLE_SHAPE] = std::make_unique<CVisualStill>(still);
            m_roles[ROLE_HIGHLIGHT] = std::make_unique<CVisualAlphaShape>(still);
        } else {
            status = ASSET_UNK_TYPE;
        }
        // This has to wait until the roles are filled, as it reads the mask's pixels.
        if (status == 0)
            m_bMaskBlank = ComputeMaskBlank() ? TRUE : FALSE;
    }
    // The owner is told after a failure too, because the former pictures are gone.
    NotifyOwner();
    return status;
}

int CWidget::LoadDefinition(CDefinitionText& definition)
{
    // Returning here leaves the token in place, unlike the failure of a role below.
    if (!definition.HasSection(kDefinitionSection))
        return ASSET_INCOMPAT_TYPE;
    m_strName = definition.GetString(kDefinitionSection, u"name");
    for (int role = 0; role < ROLE_COUNT; ++role) {
        // One failing role undoes the whole widget. The token is emptied too, so a later save
        // writes an empty one.
        if (const int status = LoadRole(definition, role)) {
            DropPictures();
            m_strName.Empty();
            m_token.Empty();
            return status;
        }
    }
    COLORREF color = 0;
    // Without a readable colour the mask colour stays at the 0 set by Load.
    if (ParseMaskColor(definition.GetString(kRoleSections[ROLE_SHAPEMASK], u"color"), color))
        m_maskColor = color;
    return 0;
}

int CWidget::LoadRole(CDefinitionText& definition, int role)
{
    LPCTSTR section = kRoleSections[role];
    const CString value = definition.GetString(section, u"asset");
    // A role without an asset key is simply left empty and is no error.
    if (value.IsEmpty())
        return 0;
    // The value is combined with the widget's own token, so Load must set m_token before the roles
    // are read.
    const CAssetToken token(m_token, value);
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    if (!asset)
        return ASSET_INVALID;
    if (auto* layered = dynamic_cast<CLayeredImage*>(asset->GetInterface(ASSET_CAP_LAYERED))) {
        auto layers = std::make_unique<CVisualLayers>(layered);
        layers->m_layerNames.push_back(definition.GetString(section, u"layer"));
        m_roles[role] = std::move(layers);
        return 0;
    }
    if (CAssetInterface* video = asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) {
        auto motion = std::make_unique<CVisualMotion>(video);
        motion->m_bMotion = TRUE;
        motion->m_nPosterFrame = 0;
        motion->m_nStartFrame = IntKey(definition, section, u"start");
        // A missing end key reads as 0, which stands for the end of the video.
        motion->m_nEndFrame = IntKey(definition, section, u"end");
        motion->m_nOffset = IntKey(definition, section, u"offset");
        double duration = 0;
        // Without a number the duration becomes -1.0, meaning it is computed from the frames. A
        // written 0 is kept as 0.
        motion->m_dDuration = ParseNumber(definition.GetString(section, u"duration"), duration) ? duration : -1.0;
        m_roles[role] = std::move(motion);
        return 0;
    }
    if (CAssetInterface* still = asset->GetInterface(ASSET_CAP_IMAGE)) {
        m_roles[role] = std::make_unique<CVisualStill>(still);
        return 0;
    }
    return ASSET_INCOMPAT_TYPE;
}

bool CWidget::ParseHexPairs(const CString& text, unsigned* values, int count)
{
    // Numbers of at most two hex digits each, blanks allowed before each.
    int at = 0;
    const int length = text.GetLength();
    for (int i = 0; i < count; ++i) {
        while (at < length && (text[at] == u' ' || text[at] == u'\t'))
            ++at;
        int digits = 0;
        unsigned value = 0;
        // Stopping after two digits lets numbers stand without blanks: "00FF8040" and "0 FF 80 40"
        // both give 0, 255, 128, 64. Text after the last number wanted is ignored.
        while (digits < 2 && at < length && HexDigit(text[at]) >= 0) {
            value = value * 16 + static_cast<unsigned>(HexDigit(text[at]));
            ++at;
            ++digits;
        }
        // Numbers found before this point are already in values, so a caller must not use them
        // after false.
        if (digits == 0)
            return false;
        values[i] = value;
    }
    return true;
}

bool CWidget::ParseMaskColor(const CString& text, COLORREF& color)
{
    unsigned values[4] = {};
    if (!ParseHexPairs(text, values, 4))
        return false;
    // The first number is not used; the other three are red, green and blue. "00FF8040" gives
    // 0x4080FF, as a COLORREF has red in its lowest byte.
    color = (values[3] << 16) | (values[2] << 8) | values[1];
    return true;
}

bool CWidget::IsPictureBlank(const PLBmp& picture)
{
    // The product is taken in 64 bits, so large pictures do not overflow it.
    const long long pixels = static_cast<long long>(picture.GetWidth()) * picture.GetHeight();
    const PLBYTE* bits = picture.GetBits();
    if (pixels <= 0 || !bits)
        return false;
    int counts[3] = {};
    static const Ipp8u kLow[3] = {0, 0, 0};
    static const Ipp8u kHigh[3] = {kBlackLevel, kBlackLevel, kBlackLevel};
    const IppiSize roi{picture.GetWidth(), picture.GetHeight()};
    // Each colour channel is counted by itself and alpha is left out. A failing count makes the
    // picture not blank.
    if (ippiCountInRange_8u_AC4R(bits, picture.GetBytesPerLine(), roi, counts, kLow, kHigh) != ippStsNoErr)
        return false;
    const long long n = static_cast<long long>(counts[0]) + counts[1] + counts[2];
    // The share is taken over the three channels together and rounded down: 100 pixels with counts
    // 99, 99 and 96 give 294 * 100 / 300 = 98 percent.
    return n * 100 / (3 * pixels) >= kBlankPercent;
}

bool CWidget::ComputeMaskBlank() const
{
    // Whatever keeps the mask from being read, a missing role, a video, several layers or a
    // failing copy, counts as not blank.
    const CVisualSource* mask = GetMask();
    if (!mask)
        return false;
    PLBmp picture;
    if (mask->GetKind() == CVisualSource::KIND_STILL) {
        auto* image = dynamic_cast<CImageSource*>(mask->GetInterface());
        if (!image || image->GetImage(picture) != 0)
            return false;
    } else if (const auto* layers = dynamic_cast<const CVisualLayers*>(mask)) {
        auto* layered = dynamic_cast<CLayeredImage*>(layers->GetInterface());
        if (!layered || layers->m_layerNames.size() != 1 ||
            layered->GetLayer(picture, layers->m_layerNames[0]) != 0)
            return false;
    } else {
        return false;
    }
    return IsPictureBlank(picture);
}

std::unique_ptr<PLBmp> CWidget::GetIconBitmap(int width, int height) const
{
    return FitSourcePicture(GetIcon(), width, height);
}

void CWidget::AddToDigest(MD5& digest) const
{
    // The name and the blank flag stay out of the digest; the token, the mask colour and the
    // roles' values go in.
    digest.AddString(m_token.GetPath());
    digest.AddInt(static_cast<std::int32_t>(m_maskColor));
    for (const auto& picture : m_roles) {
        if (picture)
            picture->AddToDigest(digest);
    }
}

void CWidget::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_token.Serialize(ar); // token
        return;
    }
    CAssetToken token;
    token.Serialize(ar);
    // Load tells the owner itself, so no further notice is needed. When it fails, reading goes on
    // with a widget that has no roles.
    Load(token);
}
