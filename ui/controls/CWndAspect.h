#pragma once
// CWndAspect: a container that keeps its one child at a fixed width-to-height
// ratio, as large as fits and centred; the space around it shows the
// application's background colour. A ratio side below 1 means no ratio: the
// child fills the client area.

#include "platform/win/WinMsgMap.h"

class CWndAspect : public CWnd {
public:
    CWndAspect() = default;

    /// A child of the default class named "CWndAspect", clipping its
    /// children, with an empty rectangle.
    BOOL Create(DWORD style, CWnd* parent, UINT id);
    void SetAspect(int width, int height);
    /// Adopts child (keeping its owner) and fits it; null only forgets it.
    void SetChild(CWnd* child);
    CWnd* GetChild() const { return m_child; }

protected:
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void Fit(int cx, int cy);
    void FitClient();

    int m_aspectWidth = 0;
    int m_aspectHeight = 0;
    CWnd* m_child = nullptr;  // not owned

    DECLARE_MESSAGE_MAP()
};
