#pragma once
// The picture or video of a menu item: a media file named by its token, how
// the file is used (its source object), and a scale and an offset for
// placing the picture in the item's frame. A sub-part of its item: Assign,
// SetSourceAndNotify and reading from an archive tell the owner.

#include "assets/core/CAssetToken.h"
#include "model/menus/CPart.h"
#include "model/menus/CVisualSource.h"
#include "platform/mfc/CObject.h"

#include <memory>

class MD5;

class CMenuVisual : public CObject, public CPart {
    DECLARE_SERIAL(CMenuVisual)
public:
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 2.0f;
    static constexpr int kMaxOffset = 100;
    /// Layer names that never become the shown layer while another exists.
    static constexpr LPCTSTR kOverlayLayer = u"overlay";
    static constexpr LPCTSTR kHighlightLayer = u"highlight";

    CMenuVisual() = default;
    /// Copies token, scale and offset and clones the source; no owner.
    CMenuVisual(const CMenuVisual& other);
    CMenuVisual& operator=(const CMenuVisual&) = delete;
    ~CMenuVisual() override;

    /// Token; kind (files of version 1.0 on); the kind's values; scale;
    /// offset x and y. Reading rebuilds the source from the token and then
    /// applies the stored values only to a source of the stored kind. When
    /// the file behind the token cannot be loaded (moved media), the kind and
    /// its values as read are kept and written back unchanged, so they come
    /// back once the file is there again.
    void Serialize(CArchive& ar) override;
    /// Token path, scale, offset x, offset y, then the source's values.
    virtual void AddToDigest(MD5& digest) const;

    /// Copies another visual (nothing for itself) and notifies the owner.
    void Assign(const CMenuVisual& other);
    /// Stores the token and rebuilds the source with its defaults: 0, 101 for
    /// an empty token, 407 when the asset cannot be loaded, 404 for a file
    /// of no visual kind, a layer listing's code or 416 for a layered file
    /// without a usable layer. The source is none after a failure, and kept
    /// values of an earlier token are forgotten. Does not notify.
    int SetSource(const CAssetToken& token);
    /// SetSource, then notifies the owner.
    int SetSourceAndNotify(const CAssetToken& token);
    /// The file behind the token is gone (the asset manager let it go): the
    /// source is let go as reading the project leaves it for a file that
    /// cannot be loaded, its kind and values kept to be written back, and
    /// the owner is told. False, with nothing done, without a source.
    bool ForgetGoneSource();
    /// True while the source is let go for a file that cannot be loaded (a
    /// file gone, or missing when the project was read).
    bool IsSourceGone() const { return !m_source && m_unloaded; }
    /// The file is back: the source is made again from the token, as
    /// reading the project makes it, with the kind's values kept meanwhile,
    /// and the owner is told. False, with the kept source still waiting,
    /// when none waits or the file does not load.
    bool ReviveSource();

    void GetToken(CAssetToken& token) const { token = m_token; }
    const CAssetToken& GetToken() const { return m_token; }
    bool IsEmpty() const { return m_token.IsEmpty(); }
    CVisualSource* GetSource() const { return m_source.get(); }

    /// Ignored outside 0.5 .. 2.0; does not notify.
    void SetScale(float scale);
    float GetScale() const { return m_fScale; }
    /// Ignored unless both lie within -100 .. 100; does not notify.
    void SetOffset(LONG x, LONG y);
    LONG GetOffsetX() const { return m_nOffsetX; }
    LONG GetOffsetY() const { return m_nOffsetY; }

    /// For a motion source: sets the motion flag and, for a frame of 0 or
    /// more, the start and poster frames, then tells the owner; true. False
    /// for any other source.
    bool SetPosterTime(BOOL motion, LONG frame);
    /// Seconds a motion source plays; 0.0 for stills and stopped video.
    double GetLength() const;
    /// The picture's size as the menu shows it (a video at its display
    /// aspect); -1 x -1 and 402 without a usable source.
    int GetSourceSize(int& width, int& height) const;

private:
    CAssetToken m_token;
    std::unique_ptr<CVisualSource> m_source;
    // The kind and values read for a token whose file could not be loaded;
    // only ever written back (no interface behind it).
    std::unique_ptr<CVisualSource> m_unloaded;
    float m_fScale = 1.0f;
    LONG m_nOffsetX = 0;
    LONG m_nOffsetY = 0;
};
