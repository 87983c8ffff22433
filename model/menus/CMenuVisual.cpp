/*
 * Turns a media token into the source object that shows it and keeps the picture's placement
 * beside it. Setting, reviving and reading all go through SetSource, which picks the kind of
 * source from the capabilities the loaded asset answers. At most one of m_source and m_unloaded is
 * set: the first is in use, the second holds the values of a file that is gone until it can be
 * loaded or saved again. Changes reach the owner through NotifyOwner, but SetSource, SetScale and
 * SetOffset leave that to their caller.
 */
#include "model/menus/CMenuVisual.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetLayered.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "core/text/DvdErr.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CMenuVisual, CObject, 0)

namespace {

// Chooses the layer a visual shows: the first that is neither an overlay nor
// a highlight, else the last one listed.
CString PickLayer(const CStringArray& names)
{
    // Case is ignored: {"Highlight", "Picture", "Back"} gives "Picture", and {"overlay",
    // "highlight"} falls through to "highlight".
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const CString& name = names[i];
        if (name.CompareNoCase(CMenuVisual::kOverlayLayer) != 0 &&
            name.CompareNoCase(CMenuVisual::kHighlightLayer) != 0)
            return name;
    }
    // An empty list gives an empty name, which SetSource reports as ASSET_NO_SUCH_PSD_LAYER.
    return names.GetSize() ? names[names.GetSize() - 1] : CString();
}

// The values a video's use stores, taken over by a source made afresh.
void TakeMotionValues(CVisualMotion& to, const CVisualMotion& from)
{
    // The interface is left out on purpose of the copy: the new source must keep pointing at the
    // video it was just made for.
    to.m_bMotion = from.m_bMotion;
    to.m_nPosterFrame = from.m_nPosterFrame;
    to.m_nStartFrame = from.m_nStartFrame;
    to.m_nEndFrame = from.m_nEndFrame;
    to.m_nOffset = from.m_nOffset;
    to.m_dDuration = from.m_dDuration;
}

} // namespace

// Cloning gives the copy its own source to change, while both share the asset interface. CPart
// starts unbound, so there is nobody to notify yet.
CMenuVisual::CMenuVisual(const CMenuVisual& other)
    : CObject(), CPart(), m_token(other.m_token), m_source(other.m_source ? other.m_source->Clone() : nullptr),
      m_unloaded(other.m_unloaded ? other.m_unloaded->Clone() : nullptr), m_fScale(other.m_fScale), m_nOffsetX(other.m_nOffsetX), m_nOffsetY(other.m_nOffsetY)
{
}

CMenuVisual::~CMenuVisual() = default;

void CMenuVisual::Assign(const CMenuVisual& other)
{
    // Nothing changes here, so the owner is not told either.
    if (&other == this)
        return;
    // Only the content is taken over. Owner and part id stay, so this visual goes on reporting to
    // its own item.
    m_source.reset(other.m_source ? other.m_source->Clone() : nullptr);
    m_unloaded.reset(other.m_unloaded ? other.m_unloaded->Clone() : nullptr);
    m_token = other.m_token;
    m_fScale = other.m_fScale;
    m_nOffsetX = other.m_nOffsetX;
    m_nOffsetY = other.m_nOffsetY;
    NotifyOwner();
}

int CMenuVisual::SetSource(const CAssetToken& token)
{
    // The token is stored before anything can fail, so a visual with a missing file can still be
    // saved and revived. ReviveSource passes m_token itself, so the member must not be cleared
    // before the parameter has been used.
    m_token = token;
    m_source.reset();
    m_unloaded.reset();
    if (token.IsEmpty())
        return EMPTY_PATH;
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    if (!asset)
        return ASSET_CANNOT_LOAD;
    // The order of the tests decides the kind. A layered asset can answer ASSET_CAP_IMAGE too,
    // with its composite (see GetSourceSize), so asking for a still first would lose its layers.
    if (CAssetInterface* video = asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) {
        auto motion = std::make_unique<CVisualMotion>(video);
        // A new video takes its poster frame from the global setting; its other values keep the
        // defaults of CVisualMotion.
        motion->m_nPosterFrame = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_POSTERFRAME);
        m_source = std::move(motion);
        return 0;
    }
    if (auto* layered = dynamic_cast<CLayeredImage*>(asset->GetInterface(ASSET_CAP_LAYERED))) {
        CStringArray names;
        if (const int status = layered->GetLayerNames(names))
            return status;
        const CString layer = PickLayer(names);
        if (layer.IsEmpty())
            return ASSET_NO_SUCH_PSD_LAYER;
        auto layers = std::make_unique<CVisualLayers>(layered);
        layers->m_layerNames.push_back(layer);
        m_source = std::move(layers);
        return 0;
    }
    if (CAssetInterface* still = asset->GetInterface(ASSET_CAP_IMAGE)) {
        m_source = std::make_unique<CVisualStill>(still);
        return 0;
    }
    return ASSET_UNK_TYPE;
}

int CMenuVisual::SetSourceAndNotify(const CAssetToken& token)
{
    // The owner is told after a failure as well, since the former source has been dropped by then.
    const int status = SetSource(token);
    NotifyOwner();
    return status;
}

bool CMenuVisual::ReviveSource()
{
    if (!IsSourceGone() || m_token.IsEmpty())
        return false;
    // Taken out first because SetSource resets m_unloaded, which would destroy the values to be
    // restored.
    std::unique_ptr<CVisualSource> kept = std::move(m_unloaded);
    // On failure the kept source goes back, so IsSourceGone stays true and a later attempt can
    // still succeed. The owner hears nothing, as nothing has changed for it.
    if (SetSource(m_token) != 0 || !m_source) {
        m_source.reset();
        m_unloaded = std::move(kept);
        return false;
    }
    // Values kept for one kind never reach a source the file has turned
    // into another.
    if (auto* video = dynamic_cast<CVisualMotion*>(m_source.get())) {
        if (const auto* was = dynamic_cast<const CVisualMotion*>(kept.get()))
            TakeMotionValues(*video, *was);
    } else if (auto* layers = dynamic_cast<CVisualLayers*>(m_source.get())) {
        // An empty kept list is passed over, which leaves the layer SetSource picked.
        if (const auto* was = dynamic_cast<const CVisualLayers*>(kept.get()); was && !was->m_layerNames.empty())
            layers->m_layerNames = was->m_layerNames;
    }
    NotifyOwner();
    return true;
}

bool CMenuVisual::ForgetGoneSource()
{
    if (!m_source)
        return false;
    // The token stays as it is: ReviveSource needs it to find the file again.
    m_unloaded = std::move(m_source);
    // The interface belongs to the asset that is gone, so the kept source must not go on pointing
    // at it.
    m_unloaded->DropInterface();
    NotifyOwner();
    return true;
}

void CMenuVisual::SetScale(float scale)
{
    // Both limits are allowed. A NaN fails the comparisons and is ignored too.
    if (scale >= kMinScale && scale <= kMaxScale)
        m_fScale = scale;
}

void CMenuVisual::SetOffset(LONG x, LONG y)
{
    // Both values are taken or neither: (50, 101) leaves the old x in place as well.
    if (x >= -kMaxOffset && x <= kMaxOffset && y >= -kMaxOffset && y <= kMaxOffset) {
        m_nOffsetX = x;
        m_nOffsetY = y;
    }
}

bool CMenuVisual::SetPosterTime(BOOL motion, LONG frame)
{
    auto* video = dynamic_cast<CVisualMotion*>(m_source.get());
    if (!video)
        return false;
    video->m_bMotion = motion;
    // A negative frame switches only the motion flag and keeps the frames chosen before.
    if (frame >= 0) {
        video->m_nStartFrame = frame;
        video->m_nPosterFrame = frame;
    }
    // The owner keeps the visual's play length (a still shows for no time):
    // it must hear of the switch, or the menu's size and its still-or-moving
    // answer follow the old setting until the project is read again.
    NotifyOwner();
    return true;
}

double CMenuVisual::GetLength() const
{
    auto* video = dynamic_cast<CVisualMotion*>(m_source.get());
    if (!video || !video->GetInterface() || !video->m_bMotion)
        return 0.0;
    // A stored duration, 0.0 included, wins over the frame numbers; only a negative one is worked
    // out below.
    if (video->m_dDuration >= 0.0)
        return video->m_dDuration;
    auto* mpeg = dynamic_cast<CMpegVideo*>(video->GetInterface());
    if (!mpeg)
        return 0.0;
    int code = 0;
    // An end frame of 0 is replaced by the real frame count and kept in the source, although this
    // method is const. From then on the digest and the saved file carry that number. The index is
    // requested before the frames are counted.
    if (video->m_nEndFrame <= 0) {
        if (!mpeg->IsIndexRequested())
            mpeg->SetIndexRequested(true);
        video->m_nEndFrame = mpeg->GetFrameCount(code);
    }
    // Frames 50 to 300 at 25 frames a second give (300 - 50) / 25 = 10.0 seconds.
    const double rate = mpeg->GetPlaybackFrameRate(code);
    // A video whose rate cannot be had plays for no time rather than for ever.
    if (!(rate > 0))
        return 0.0;
    // Frame numbers from a damaged file may be far apart: subtract in double.
    return (static_cast<double>(video->m_nEndFrame) - video->m_nStartFrame) / rate;
}

int CMenuVisual::GetSourceSize(int& width, int& height) const
{
    width = -1;
    height = -1;
    if (!m_source)
        return ASSET_INVALID;
    switch (m_source->GetKind()) {
    case CVisualSource::KIND_MOTION:
        if (auto* mpeg = dynamic_cast<CMpegVideo*>(m_source->GetInterface())) {
            const int status = mpeg->GetSize(width, height);
            // The width follows from the height and the display shape, not from the stored pixels:
            // a height of 480 gives 853 when wide and 640 otherwise. Multiplying before dividing
            // keeps the integer result close.
            if (status == 0)
                width = mpeg->IsWide() ? height * 16 / 9 : height * 4 / 3;
            return status;
        }
        return ASSET_INVALID;
    case CVisualSource::KIND_STILL:
        if (auto* image = dynamic_cast<CImageSource*>(m_source->GetInterface()))
            return image->GetSize(width, height);
        return ASSET_INVALID;
    case CVisualSource::KIND_LAYERS:
        if (CAssetInterface* iface = m_source->GetInterface()) {
            // The size is that of the asset's whole picture, whichever layers the source names.
            if (auto* composite = dynamic_cast<CImageSource*>(iface->GetAsset()->GetInterface(ASSET_CAP_IMAGE)))
                return composite->GetSize(width, height);
        }
        return ASSET_INVALID;
    default:
        return ASSET_INVALID;
    }
}

void CMenuVisual::AddToDigest(MD5& digest) const
{
    // The order of the values is part of the digest, so moving one changes the result for the same
    // visual. A source kept in m_unloaded adds nothing.
    digest.AddString(m_token.GetPath());
    digest.AddDouble(m_fScale);
    digest.AddInt(m_nOffsetX);
    digest.AddInt(m_nOffsetY);
    if (m_source)
        m_source->AddToDigest(digest);
}

void CMenuVisual::Serialize(CArchive& ar)
{
    CGlobal& global = CGlobal::Instance();
    const bool versioned = global.GetFileVersion(ar) >= 1.0;
    if (ar.IsStoring()) {
        m_token.Serialize(ar);
        // A source kept for a missing file is written just like a live one, so saving while the
        // media is away loses nothing.
        const CVisualSource* source = m_source ? m_source.get() : m_unloaded.get();
        const int kind = source ? source->GetKind() : 0;
        if (versioned) {
            const bool known = kind == CVisualSource::KIND_MOTION || kind == CVisualSource::KIND_STILL ||
                               kind == CVisualSource::KIND_LAYERS;
            ar << static_cast<DWORD>(known ? kind : 0); // kind
        }
        // The values must match the kind written above, because reading uses that kind to decide
        // how many fields follow. A still has none.
        if (const auto* video = dynamic_cast<const CVisualMotion*>(source)) {
            ar << static_cast<int>(video->m_bMotion) << video->m_nPosterFrame << video->m_nStartFrame
               << video->m_nEndFrame << video->m_nOffset; // motion, poster, start, end, offset
            ar << video->m_dDuration;                       // duration
        } else if (const auto* layers = dynamic_cast<const CVisualLayers*>(source)) {
            ar << static_cast<DWORD>(layers->m_layerNames.size()); // layer name count
            for (const CString& name : layers->m_layerNames)
                ar << name;
        }
        ar << m_fScale;                   // scale
        ar << m_nOffsetX << m_nOffsetY;   // offset x, y
        return;
    }

    CAssetToken token;
    token.Serialize(ar);
    // Media that moved away leave the source empty; what the file says of
    // it is kept to be written back, so the next save loses none of it.
    const bool unloaded = SetSource(token) == ASSET_CANNOT_LOAD;
    DWORD kind = 0;
    if (versioned) {
        ar >> kind;
    } else {
        // Files before version 1.0 hold no kind, so it comes from the source just made or, failing
        // that, from the token. It must still be found, as it decides which fields are read next.
        kind = m_source ? static_cast<DWORD>(m_source->GetKind()) : static_cast<DWORD>(GetTokenVisualKind(m_token));
        global.SetModified(true, false);
    }
    if (kind == CVisualSource::KIND_MOTION) {
        int motion = 0;
        // The fields are read into a separate source so that they leave the archive even when
        // nothing takes them; otherwise scale and offset would be read from the wrong place.
        auto stored = std::make_unique<CVisualMotion>(nullptr);
        ar >> motion >> stored->m_nPosterFrame >> stored->m_nStartFrame >> stored->m_nEndFrame >> stored->m_nOffset;
        ar >> stored->m_dDuration;
        stored->m_bMotion = motion;
        // Values stored for a video never reach a source that the file behind
        // the token has turned into something else.
        if (auto* video = dynamic_cast<CVisualMotion*>(m_source.get())) {
            TakeMotionValues(*video, *stored);
        } else if (unloaded) {
            m_unloaded = std::move(stored);
        }
    } else if (kind == CVisualSource::KIND_LAYERS) {
        DWORD count = 0;
        ar >> count;
        ar.CheckCount(count, 1); // every archive string takes at least a byte
        auto* layers = dynamic_cast<CVisualLayers*>(m_source.get());
        if (!layers && unloaded) {
            m_unloaded = std::make_unique<CVisualLayers>(nullptr);
            layers = static_cast<CVisualLayers*>(m_unloaded.get());
        }
        for (DWORD i = 0; i < count; ++i) {
            CString name;
            ar >> name;
            // The name has to be read before it is skipped, to keep the archive in step.
            if (!layers)
                continue;
            // SetSource has already put its own pick in the first slot, so stored names overwrite
            // from the front: {"A", "B"} read over {"Back"} gives {"A", "B"}. A count of 0 leaves
            // the pick.
            if (i < layers->m_layerNames.size())
                layers->m_layerNames[i] = name;
            else
                layers->m_layerNames.push_back(name);
        }
    } else if (kind == CVisualSource::KIND_STILL && unloaded) {
        // A still has no values, but its kind is kept so that the next save writes it again.
        m_unloaded = std::make_unique<CVisualStill>(nullptr);
    }
    float scale = 1.0f;
    LONG x = 0;
    LONG y = 0;
    ar >> scale >> x >> y;
    m_fScale = scale;
    m_nOffsetX = x;
    m_nOffsetY = y;
    // The owner is told once, after the last field, so it does not recompute from a half-read
    // visual.
    NotifyOwner();
}
