#include "model/import/CProjXmlNode.h"

#include "core/files/CXmlDocument.h"
#include "core/files/CXmlFile.h"
#include "platform/mfc/CException.h"

namespace {

[[noreturn]] void FailReading()
{
    throw CArchiveException(CArchiveException::genericException);
}

// Reads up to count comma-separated "%d" values; the ones missing stay 0.
void ScanInts(const CString& text, LONG* values, int count)
{
    const std::u16string_view view = text.View();
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= view.size() || view[pos] != u',')
                return;
            ++pos;
        }
        if (!XmlScanInt(view, pos, values[i]))
            return;
    }
}

int AttributeInt(const CXmlDocument& document, int element, LPCTSTR name)
{
    LONG value = 0;
    ScanInts(document.GetAttribute(element, name), &value, 1);
    return static_cast<int>(value);
}

CString FormatInts(std::initializer_list<LONG> values)
{
    CString text;
    for (LONG value : values) {
        CString part;
        part.Format(text.IsEmpty() ? u"%d" : u",%d", static_cast<int>(value));
        text += part;
    }
    return text;
}

CString ChildData(CXmlDocument& document, LPCTSTR name)
{
    CString data;
    if (!document.FindChildData(name, data))
        data.Empty();
    return data;
}

// A path element: resolved against the description's folder, empty when missing.
CString ChildPath(CXmlDocument& document, LPCTSTR name)
{
    return ResolveDescriptionPath(document, ChildData(document, name));
}

void AddChildText(CXmlDocument& document, LPCTSTR name, const CString& text)
{
    document.AddChildElement(name, text);
}

// Adds a list element and enters it; the caller adds the items and leaves.
void AddAndEnter(CXmlDocument& document, LPCTSTR name)
{
    document.AddChildElement(name, u"");
    document.EnterElement();
}

bool IsDriveLetterPath(const CString& path)
{
    return path.GetLength() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
}

} // namespace

LPCTSTR GetXmlDvdElementName()
{
    return u"dvd";
}

LPCTSTR GetXmlMenuElementName()
{
    return u"menu";
}

LPCTSTR GetXmlButtonElementName()
{
    return u"button";
}

LPCTSTR GetXmlTrackElementName()
{
    return u"track";
}

CString ResolveDescriptionPath(const CXmlDocument& document, const CString& path)
{
    if (path.IsEmpty() || path[0] == u'/' || IsDriveLetterPath(path))
        return path;
    CString relative(path);
    relative.Replace(u'\\', u'/');
    const auto* file = dynamic_cast<const CXmlFile*>(&document);
    if (file == nullptr)
        return relative;
    const CString description = file->GetPath();
    const int slash = description.ReverseFind(u'/');
    return description.Left(slash + 1) + relative;
}

// ---- Targets ------------------------------------------------------------

CXmlTargetNode::CXmlTargetNode(LPCTSTR element)
    : m_element(element != nullptr && element[0] != 0 ? element : u"target")
{
}

void CXmlTargetNode::Reset()
{
    m_type = kTypeNone;
    m_index0 = -1;
    m_index1 = -1;
    m_namedNothing = false;
}

bool CXmlTargetNode::operator==(const CXmlTargetNode& other) const
{
    return m_element == other.m_element && m_type == other.m_type && m_index0 == other.m_index0 &&
           m_index1 == other.m_index1;
}

void CXmlTargetNode::Exchange(CXmlDocument& document)
{
    if (document.IsWriteMode()) {
        document.AddChildElement(m_element, u"");
        const int element = document.GetChildElement();
        document.SetAttribute(element, u"type", FormatInts({m_type}));
        if (m_type != kTypeNone)
            document.SetAttribute(element, u"index0", FormatInts({m_index0}));
        if (m_type == kTypeButton)
            document.SetAttribute(element, u"index1", FormatInts({m_index1}));
        return;
    }
    Reset();
    // Looked up after the element the previous look-up found, so a target that
    // stands before it counts as none.
    if (!document.FindChildElement(m_element))
        return;
    const int element = document.GetChildElement();
    const int type = AttributeInt(document, element, u"type");
    if (type < kTypeNone || type > kTypeTrack)
        FailReading();
    m_type = type;
    if (m_type != kTypeNone)
        m_index0 = AttributeInt(document, element, u"index0");
    if (m_type == kTypeButton)
        m_index1 = AttributeInt(document, element, u"index1");
}

// ---- Buttons --------------------------------------------------------------

void CXmlButtonNode::Exchange(CXmlDocument& document)
{
    if (document.IsWriteMode()) {
        AddAndEnter(document, GetXmlButtonElementName());
        AddChildText(document, u"name", m_name);
        AddChildText(document, u"pos",
                     FormatInts({m_position.left, m_position.top, m_position.right, m_position.bottom}));
        AddChildText(document, u"widget", m_widget);
        AddChildText(document, u"visual", m_visual);
        m_target.Exchange(document);
        document.LeaveElement();
        return;
    }
    document.EnterElement();
    m_name = ChildData(document, u"name");
    if (!document.FindChildRect(u"pos", m_position))
        FailReading();
    m_widget = ChildPath(document, u"widget");
    m_visual = ChildPath(document, u"visual");
    m_target.Exchange(document);
    document.LeaveElement();
}

// ---- Menus ----------------------------------------------------------------

void CXmlMenuNode::Exchange(CXmlDocument& document)
{
    if (document.IsWriteMode()) {
        AddAndEnter(document, GetXmlMenuElementName());
        if (!m_name.IsEmpty())
            AddChildText(document, u"name", m_name);
        AddChildText(document, u"bkgnd", m_background);
        document.SetAttribute(document.GetChildElement(), u"size", FormatInts({m_sizeWidth, m_sizeHeight}));
        if (!m_audio.IsEmpty())
            AddChildText(document, u"audio", m_audio);
        AddAndEnter(document, u"buttons");
        for (const auto& button : m_buttons)
            button->Exchange(document);
        document.LeaveElement();
        document.LeaveElement();
        return;
    }
    document.EnterElement();
    m_name = ChildData(document, u"name");
    CString background;
    if (!document.FindChildData(u"bkgnd", background))
        FailReading();
    m_background = ResolveDescriptionPath(document, background);
    LONG size[2] = {0, 0};
    ScanInts(document.GetAttribute(document.GetChildElement(), u"size"), size, 2);
    m_sizeWidth = static_cast<int>(size[0]);
    m_sizeHeight = static_cast<int>(size[1]);
    m_audio = ChildPath(document, u"audio");
    if (!document.FindChildElement(u"buttons"))
        FailReading();
    document.EnterElement();
    m_buttons.clear();
    while (document.FindChildElement(nullptr)) {
        if (document.GetTagName(document.GetChildElement()) != GetXmlButtonElementName())
            continue;
        auto button = std::make_unique<CXmlButtonNode>();
        button->Exchange(document);
        m_buttons.push_back(std::move(button));
    }
    document.LeaveElement();
    document.LeaveElement();
}

// ---- Tracks ---------------------------------------------------------------

void CXmlTrackNode::Exchange(CXmlDocument& document)
{
    if (document.IsWriteMode()) {
        AddAndEnter(document, GetXmlTrackElementName());
        AddChildText(document, u"name", m_name);
        AddChildText(document, u"video", m_video);
        AddChildText(document, u"audio", m_audio);
        AddChildText(document, u"subpic", m_subtitle);
        m_end.Exchange(document);
        m_root.Exchange(document);
        document.LeaveElement();
        return;
    }
    document.EnterElement();
    m_name = ChildData(document, u"name");
    m_video = ChildPath(document, u"video");
    m_audio = ChildPath(document, u"audio");
    m_subtitle = ChildPath(document, u"subpic");
    m_end.Exchange(document);
    m_root.Exchange(document);
    document.LeaveElement();
}

// ---- The disc -------------------------------------------------------------

void CXmlDvdNode::RemoveAll()
{
    m_menus.clear();
    m_tracks.clear();
}

void CXmlDvdNode::Exchange(CXmlDocument& document)
{
    if (document.IsWriteMode()) {
        document.AddElement(GetXmlDvdElementName(), u"");
        const int dvd = document.GetCurrentElement();
        document.SetAttribute(dvd, u"type", m_pal ? u"pal" : u"ntsc");
        document.SetAttribute(dvd, u"wide", m_wide ? u"true" : u"false");
        if (!m_name.IsEmpty())
            AddChildText(document, u"name", m_name);
        AddAndEnter(document, u"menus");
        for (const auto& menu : m_menus)
            menu->Exchange(document);
        document.LeaveElement();
        AddAndEnter(document, u"tracks");
        for (const auto& track : m_tracks)
            track->Exchange(document);
        document.LeaveElement();
        m_first.Exchange(document);
        m_title.Exchange(document);
        return;
    }
    if (!document.FindElement(GetXmlDvdElementName()))
        FailReading();
    const int dvd = document.GetCurrentElement();
    m_pal = document.GetAttribute(dvd, u"type").CompareNoCase(u"pal") == 0;
    m_wide = document.GetAttribute(dvd, u"wide") == CString(u"true");
    m_name = ChildData(document, u"name");
    RemoveAll();

    if (!document.FindChildElement(u"menus"))
        FailReading();
    document.EnterElement();
    while (document.FindChildElement(nullptr)) {
        if (document.GetTagName(document.GetChildElement()) != GetXmlMenuElementName())
            continue;
        auto menu = std::make_unique<CXmlMenuNode>();
        menu->Exchange(document);
        m_menus.push_back(std::move(menu));
    }
    document.LeaveElement();

    if (!document.FindChildElement(u"tracks"))
        FailReading();
    document.EnterElement();
    while (document.FindChildElement(nullptr)) {
        if (document.GetTagName(document.GetChildElement()) != GetXmlTrackElementName())
            continue;
        auto track = std::make_unique<CXmlTrackNode>();
        track->Exchange(document);
        m_tracks.push_back(std::move(track));
    }
    document.LeaveElement();

    m_first.Exchange(document);
    m_title.Exchange(document);
    ValidateTargets(true);
}

bool CXmlDvdNode::IsValid(const CXmlTargetNode& target) const
{
    const auto menus = static_cast<int>(m_menus.size());
    switch (target.m_type) {
    case CXmlTargetNode::kTypeNone:
        return true;
    case CXmlTargetNode::kTypeMenu:
        return target.m_index0 >= 0 && target.m_index0 < menus;
    case CXmlTargetNode::kTypeButton:
        return target.m_index0 >= 0 && target.m_index0 < menus && target.m_index1 >= 0 &&
               target.m_index1 < static_cast<int>(m_menus[std::size_t(target.m_index0)]->m_buttons.size());
    case CXmlTargetNode::kTypeTrack:
        return target.m_index0 >= 0 && target.m_index0 < static_cast<int>(m_tracks.size());
    default:
        return false;
    }
}

bool CXmlDvdNode::ValidateTargets(bool reset)
{
    bool valid = true;
    auto check = [&](CXmlTargetNode& target) {
        if (IsValid(target))
            return;
        valid = false;
        if (reset) {
            target.Reset();
            target.m_namedNothing = true;
        }
    };
    check(m_first);
    check(m_title);
    for (const auto& menu : m_menus) {
        for (const auto& button : menu->m_buttons)
            check(button->m_target);
    }
    for (const auto& track : m_tracks) {
        check(track->m_end);
        check(track->m_root);
    }
    return valid;
}
