#pragma once
// The nodes of an XML project description: plain objects that read the element tree of
// a description (menus with their background, audio and buttons; tracks with their
// video, audio and subtitles; jump targets by position) or write it in the same form.
// CDvdProject::CreateFromDescription builds a project from the root node.
//
// Reading fails with CArchiveException (genericException) when: there is no "dvd"
// element; "menus" or "tracks" is missing; a menu lacks "bkgnd" or "buttons"; a button
// lacks "pos"; a target's type is below 0 or above 3.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <memory>
#include <vector>

class CXmlDocument;

/// The element names of the node classes.
LPCTSTR GetXmlDvdElementName();
LPCTSTR GetXmlMenuElementName();
LPCTSTR GetXmlButtonElementName();
LPCTSTR GetXmlTrackElementName();

/// The path a description names, as a file-system path: empty stays empty; a path
/// starting with '/' or with a drive letter ("d:\...", kept as written: it names no file
/// here) is taken as it is; any other path is relative to the description file's folder,
/// with '\' read as '/'. A document not read from a file leaves relative paths as they are.
CString ResolveDescriptionPath(const CXmlDocument& document, const CString& path);

class CProjXmlNode {
public:
    CProjXmlNode() = default;
    virtual ~CProjXmlNode() = default;
    CProjXmlNode(const CProjXmlNode&) = delete;
    CProjXmlNode& operator=(const CProjXmlNode&) = delete;

    /// Reads the node when the document is read, adds its elements when it is written.
    virtual void Exchange(CXmlDocument& document) = 0;

    CString m_name;
};

/// Target types: 0 none; 1 a menu (index 0 its position); 2 a button (index 0 the menu,
/// index 1 the button within it); 3 a track (index 0 its position). Positions count the
/// description's own "menu", "button" and "track" elements from 0.
class CXmlTargetNode : public CProjXmlNode {
public:
    static constexpr int kTypeNone = 0;
    static constexpr int kTypeMenu = 1;
    static constexpr int kTypeButton = 2;
    static constexpr int kTypeTrack = 3;

    /// element: the element's name; empty stands for "target".
    explicit CXmlTargetNode(LPCTSTR element = nullptr);
    void Exchange(CXmlDocument& document) override;
    void Reset();
    bool operator==(const CXmlTargetNode& other) const;

    CString m_element;
    int m_type = kTypeNone;
    int m_index0 = -1;
    int m_index1 = -1;
    /// Set by ValidateTargets when it made the target none: it named a menu,
    /// button or track the description does not hold. Not written, not compared.
    bool m_namedNothing = false;
};

class CXmlButtonNode : public CProjXmlNode {
public:
    CXmlButtonNode() : m_target(u"target") {}
    void Exchange(CXmlDocument& document) override;

    RECT m_position{};
    CString m_widget;
    CString m_visual;
    CXmlTargetNode m_target;
};

class CXmlMenuNode : public CProjXmlNode {
public:
    void Exchange(CXmlDocument& document) override;

    CString m_background;
    CString m_audio;
    int m_sizeWidth = 0;
    int m_sizeHeight = 0;
    std::vector<std::unique_ptr<CXmlButtonNode>> m_buttons;
};

class CXmlTrackNode : public CProjXmlNode {
public:
    CXmlTrackNode() : m_end(u"end"), m_root(u"root") {}
    void Exchange(CXmlDocument& document) override;

    CString m_video;
    CString m_audio;
    CString m_subtitle;
    CXmlTargetNode m_end;
    CXmlTargetNode m_root;
};

class CXmlDvdNode : public CProjXmlNode {
public:
    CXmlDvdNode() : m_first(u"first"), m_title(u"title") {}
    void Exchange(CXmlDocument& document) override;

    /// Deletes the menu and track nodes.
    void RemoveAll();
    /// Checks "first", "title", every button's target and every track's "end" and
    /// "root" against the lists; with reset, an invalid target becomes none and is
    /// marked as having named nothing. True when every target was valid.
    bool ValidateTargets(bool reset);

    BOOL m_wide = FALSE;
    BOOL m_pal = FALSE;
    std::vector<std::unique_ptr<CXmlMenuNode>> m_menus;
    std::vector<std::unique_ptr<CXmlTrackNode>> m_tracks;
    CXmlTargetNode m_first;
    CXmlTargetNode m_title;

private:
    bool IsValid(const CXmlTargetNode& target) const;
};
