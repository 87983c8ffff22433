#pragma once
// The scenes of a track. CD3DSubtitleScene shows the subtitle of one
// subpicture stream that is current at the clock's frame: a text drawn
// through the drawing layer or a picture, placed inside the TV-safe area (a
// text laid out by FitSubtitleText: long lines broken, cut to the area).
// The build renders each subtitle this way off screen (direct colours: the
// key colours as they are); the track preview shows them over the video in
// the palette's colours. CD3DVideoScene shows the track's video full frame.
//
// Both scenes cover the track's display size in square pixels (PAL 768 x
// 576, PAL wide 1024 x 576, NTSC 720 x 540, NTSC wide 854 x 480), whatever
// the render target's size.
//
// Failures: 805 for a text subtitle without text and an image subtitle
// whose picture cannot be resolved or measured; texture codes pass; 815 for
// a scene without slot. A failing subtitle leaves nothing shown; the next
// change of subtitle tries again.

#include "create/CD3DHighlightQuad.h"
#include "create/CD3DQuad.h"
#include "create/CD3DView.h"
#include "model/tracks/SubtitleFit.h"

#include <vector>

class CD3DClock;
class CD3DItemDrawable;
class CDvdTrack;
class CDvdTrackSubpic;
class CPtrList;

class CD3DSubtitleDrawable : public CD3DDrawable {
public:
    explicit CD3DSubtitleDrawable(int directColours);
    ~CD3DSubtitleDrawable() override;

    void SetDevice(IDirect3DDevice8* device) override;
    /// Selects the subtitle of the clock's frame, rebuilds the shown
    /// drawable when it changed and draws it.
    int Draw() override;
    virtual void SetClock(CD3DClock* clock);

    /// Stores the frame (centred, y up) and the safe rectangle: each
    /// coordinate x the "TVSafe" percentage / 100.
    void SetFrameRect(const RECT& frame);
    /// Starts again at the first subtitle of list (of CDvdTrackSubpic, in
    /// time order); the rate is the track's frame rate over the clock's
    /// (1 for a clock without a positive frame rate).
    int SetSource(const CPtrList* list);

    RECT GetSafeRect() const { return m_safe; }
    double GetRate() const { return m_rate; }
    /// The subtitle shown, or null; and the one the search starts from.
    CDvdTrackSubpic* GetCurrent() const;
    CDvdTrackSubpic* GetCursor() const;
    /// Moves cursor and current to the subtitle of track frame t.
    void Select(int t);
    /// Steps the last Select walked.
    int GetLastWalk() const { return m_lastWalk; }
    CD3DTextQuad& GetTextQuad() { return m_textQuad; }
    CD3DHighlightQuad& GetImageQuad() { return m_imageQuad; }
    CD3DDrawable* GetActive() const { return m_pActive; }

private:
    int ShowText(CDvdTrackSubpic* subtitle);
    int ShowImage(CDvdTrackSubpic* subtitle);
    /// Colour of entry (palette colour or, with direct colours, the key
    /// colour) as a COLORREF, and its alpha.
    void EntryColour(CDvdTrackSubpic* subtitle, int entry, COLORREF& colour, int& alpha) const;
    /// The render target's columns to a unit of the frame (1 without a device).
    double TargetColumnsPerUnit() const;

    CD3DClock* m_pClock = nullptr;
    CCriticalSection m_lock;  // covers selection, rebuilding and drawing
    double m_rate = 0.0;      // track frames per clock frame
    RECT m_frame{};
    RECT m_safe{};
    int m_direct;
    std::vector<CDvdTrackSubpic*> m_list;
    int m_cursor = -1;   // index into m_list
    int m_current = -1;  // index into m_list, -1: none
    int m_shown = -1;    // the subtitle the active drawable was built for
    int m_lastWalk = 0;
    double m_shownAcross = 1.0;  // TargetColumnsPerUnit when the text shown was drawn
    CD3DDrawable* m_pActive = nullptr;
    CD3DHighlightQuad m_imageQuad;
    CD3DTextQuad m_textQuad;
};

class CD3DSubtitleScene : public CD3DScene {
public:
    CD3DSubtitleScene() = default;
    ~CD3DSubtitleScene() override;

    int Build() override;
    void Clear() override;
    /// Stores the list (or none) and the direct-colour flag; rebuilds when a
    /// device is attached. The build passes direct colours 1, the preview 0.
    int SetSource(CPtrList* list, int directColours);

    CD3DSubtitleDrawable* GetDrawable() const { return m_pDrawable; }

private:
    CD3DSubtitleDrawable* m_pDrawable = nullptr;  // owned
    int m_direct = 0;
};

class CD3DVideoScene : public CD3DScene {
public:
    CD3DVideoScene() = default;
    ~CD3DVideoScene() override;

    int Build() override;
    void Clear() override;

    CD3DItemDrawable* GetDrawable() const { return m_pDrawable; }
    /// Shows the track's video frame `frame` until the clock moves on (see
    /// CD3DMediaObjTexture::ShowFrame); 0 without video.
    int ShowFrame(int frame);
    /// The video frame the scene shows at clock frame t; -1 without video.
    int FrameAt(int t) const;

private:
    CD3DItemDrawable* m_pDrawable = nullptr;  // owned
};
