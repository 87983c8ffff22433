#pragma once
// The three stream kinds of a track on the timeline: the video row, the
// eight audio slots and the eight subpicture streams. Each kind decides what
// its items show, which files it takes (browse and drops), how a stream is
// cleared and moved, and what its head's language combo edits. Subtitles are
// also made on the subpicture bar by dragging over empty space or by a
// double click.

#include "ui/editors/CTimeLineBar.h"

class CTimeLineVideoItem : public CTimeLineItem {
public:
    CTimeLineVideoItem(CTimeLineBar* bar, int start, int end, LPCTSTR label);
    /// The base item, then a thumbnail at each chapter mark inside it.
    void Draw(CDC* dc, const std::vector<CTimeLineMarker*>& markers) override;
    /// A mark's thumbnail may lie on the narrowest item.
    int PlainWidth() const override { return -1; }
};

class CTimeLineSubpicItem : public CTimeLineItem {
public:
    CTimeLineSubpicItem(CTimeLineBar* bar, int start, int end, LPCTSTR label);
    ~CTimeLineSubpicItem() override;
    void Draw(CDC* dc, const std::vector<CTimeLineMarker*>& markers) override;
    /// Kept in the subtitle, so that the subtitle pages see it.
    void SetSelected(BOOL selected) override;
    BOOL IsSelected() const override;
    /// Records the subtitle's look (to notice changes).
    void Remember();

    std::unique_ptr<PLDIBSection> m_thumbnail;
    CAssetToken m_thumbnailToken;
    BOOL m_seenSelected = FALSE;
    int m_seenMode = 0;
};

class CTimeLineVideo : public CTimeLineBar {
    DECLARE_DYNAMIC(CTimeLineVideo)
public:
    static constexpr UINT kEmptyRowText = 307;
    static constexpr UINT kBrowseText = 201;
    CTimeLineVideo();
    static const CTimeLineBarFactory& Factory();
    DWORD GetDropKind() override { return DROP_ON_VIDEO_BAR; }
    const CTimeLineBarFactory& GetFactory() const override { return Factory(); }
    void Reload(BOOL repaint) override;
    void ClearStream(CTimeLineItem* item) override;
    void AcceptFile(const CAssetToken& token) override;
};

class CTimeLineAudio : public CTimeLineBar {
    DECLARE_DYNAMIC(CTimeLineAudio)
public:
    static constexpr UINT kEmptyRowText = 308;
    static constexpr UINT kBrowseText = 500;
    CTimeLineAudio();
    static const CTimeLineBarFactory& Factory();
    DWORD GetDropKind() override { return DROP_ON_AUDIO_BAR; }
    const CTimeLineBarFactory& GetFactory() const override { return Factory(); }
    void Reload(BOOL repaint) override;
    BOOL MoveStream(int to) override;
    void ClearStream(CTimeLineItem* item) override;
    void AcceptFile(const CAssetToken& token) override;
};

class CTimeLineSubpic : public CTimeLineBar {
    DECLARE_DYNAMIC(CTimeLineSubpic)
public:
    static constexpr UINT kEmptyRowText = 309;
    static constexpr UINT kBrowseText = 202;
    static constexpr UINT kFrameRateQuestion = 532;
    CTimeLineSubpic();
    static const CTimeLineBarFactory& Factory();
    DWORD GetDropKind() override { return DROP_ON_SUBPIC_BAR; }
    const CTimeLineBarFactory& GetFactory() const override { return Factory(); }
    void Reload(BOOL repaint) override;
    void RefreshItems() override;
    BOOL MoveStream(int to) override;
    void ClearStream(CTimeLineItem* item) override;
    void AcceptFile(const CAssetToken& token) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

private:
    CTimeLineItem* AddSubtitleItem(CDvdTrackSubpic* subpic);
    /// A new subtitle of the stream over start..end; null (nothing kept) when
    /// the stream refuses it.
    CDvdTrackSubpic* NewSubtitle(int start, int end);

    CTimeLineItem* m_creating = nullptr;
    int m_createCreated = 0;
    CDvdTrackSubpic* m_newSubtitle = nullptr;
};

class CTimeLineVideoHead : public CTimeLineBarHead {
public:
    BOOL IsStreamEmpty() override;
};

class CTimeLineAudioHead : public CTimeLineBarHead {
public:
    DWORD GetDropKind() override { return DROP_ON_AUDIO_HEAD; }
    int GetLanguage() override;
    void SetLanguage(int index) override;
    BOOL IsStreamEmpty() override;
};

class CTimeLineSubpicHead : public CTimeLineBarHead {
public:
    DWORD GetDropKind() override { return DROP_ON_SUBPIC_HEAD; }
    int GetLanguage() override;
    void SetLanguage(int index) override;
    BOOL IsStreamEmpty() override;
};
