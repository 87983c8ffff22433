#include "ui/editors/CCtrlPalList.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "model/menus/CWidget.h"
#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "platform/imaging/PLBmp.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/WinHost.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// List styles the windowing layer does not name.
constexpr DWORD kLvsShareImageLists = 0x0040;
constexpr DWORD kLvsAutoArrange = 0x0100;
constexpr DWORD kLvsAlignLeft = 0x0800;
constexpr DWORD kLvsExBorderSelect = 0x8000;

// Posted to a list by its first paint after it was shown: fill now.
UINT FillMessage()
{
    static const UINT message = ::RegisterWindowMessage(u"CCtrlPalList_Fill");
    return message;
}

// Sent to a list when it shows on the screen, whether it was shown itself or
// a window around it was: the palette's tab page, the pane that holds the
// palette. WM_SHOWWINDOW comes only for a show of the list itself.
UINT ShownMessage()
{
    static const UINT message = ::RegisterWindowMessage(u"CCtrlPalList_Shown");
    return message;
}

// Watches the list's widget for Qt's show event, which a widget gets each
// time it comes on the screen; the list is reached by its handle, so the
// watcher never calls a list that has gone.
class ShownWatcher final : public QObject {
public:
    ShownWatcher(QWidget* widget, HWND list) : QObject(widget), m_list(list) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && ::IsWindow(m_list))
            ::SendMessage(m_list, ShownMessage(), 0, 0);
        return false;
    }

private:
    HWND m_list;
};

std::vector<CString> Masks(std::initializer_list<const char16_t*> extensions)
{
    std::vector<CString> masks;
    for (const char16_t* extension : extensions)
        masks.push_back(CString(u"*.") + extension);
    return masks;
}

std::vector<CString> TemplateMasks(int flags)
{
    std::vector<CString> masks;
    if (flags & CCtrlPalTemplateList::FLAG_MENUS)
        masks = Masks({u"zip", u"dmn"});
    if (flags & CCtrlPalTemplateList::FLAG_SCENES)
        masks.push_back(CString(u"*.dms"));
    return masks;
}

// The template lists' shared thumbnails. Entries are found by the token's
// hash and then compared by the token itself, so two templates whose tokens
// share a hash keep their own styles.
struct TemplateCache {
    struct Entry {
        CAssetToken token;
        CStyleMenu* style = nullptr;  // owned
        int image = -1;
    };
    std::unique_ptr<CImageList> images;
    std::multimap<UINT, Entry> entries;
    int instances = 0;

    Entry* Find(const CAssetToken& token)
    {
        const auto [first, last] = entries.equal_range(token.Hash());
        for (auto it = first; it != last; ++it)
            if (it->second.token.GetPath() == token.GetPath())
                return &it->second;
        return nullptr;
    }
    void Release()
    {
        for (auto& [hash, entry] : entries)
            delete entry.style;
        entries.clear();
        images.reset();
    }
};

TemplateCache& Cache()
{
    static TemplateCache cache;
    return cache;
}


bool LessName(const CString& a, const CString& b)
{
    const int folded = a.CompareNoCase(b);
    return folded != 0 ? folded < 0 : a.Compare(b) < 0;
}

}  // namespace

CCtrlPalList::CCtrlPalList(LPCTSTR alias, std::vector<CString> masks) : m_masks(std::move(masks)), m_alias(alias)
{
    int width = 96;
    int height = 96;
    CGlobal::Instance().GetSettingIntPair(CGlobal::SETTING_THUMBSIZE, width, height);
    // A damaged setting must not ask for empty or huge thumbnails.
    m_thumbWidth = std::clamp(width, kMinThumb, kMaxThumb);
    m_thumbHeight = std::clamp(height, kMinThumb, kMaxThumb);
    m_thumbSize = CSize(m_thumbWidth, m_thumbHeight);
    m_providesObjects = TRUE;
}

CCtrlPalList::~CCtrlPalList()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CCtrlPalList::Create(LPCTSTR caption, CWnd* parent, const RECT& rect, DWORD style, UINT id)
{
    if (GetThumbnails() == &m_images)
        m_images.Create(m_thumbWidth, m_thumbHeight, ILC_COLOR32, 0, 10);
    if (!CCtrlReportList::Create(style | LVS_ICON | LVS_SINGLESEL | kLvsAutoArrange | kLvsAlignLeft | ExtraStyle(),
                                 rect, parent, id))
        return FALSE;
    SetWindowText(caption ? caption : u"");
    SetImageList(GetThumbnails(), LVSIL_NORMAL);
    if (WinHost* host = WinHost::FromWnd(this); host && host->Widget())
        new ShownWatcher(host->Widget(), m_hWnd);
    return TRUE;
}

void CCtrlPalList::LookAgain()
{
    if (!m_hWnd || !m_filled)
        return;
    // One off the screen looks when it shows.
    if (WinHost* host = WinHost::FromWnd(this); host && host->Widget() && !host->Widget()->isVisible())
        return;
    FillWhenChanged();
}

int CCtrlPalList::AddItem(const CAssetToken&, int)
{
    return 0;
}

void CCtrlPalList::ReleaseItem(int) {}

void CCtrlPalList::Clear()
{
    if (!m_hWnd)
        return;
    for (int row = 0; row < GetItemCount(); ++row)
        ReleaseItem(row);
    DeleteAllItems();
    while (m_images.GetImageCount() > 0)
        m_images.Remove(m_images.GetImageCount() - 1);
}

int CCtrlPalList::Fill(const CString& folder, const CString& subPath, bool append)
{
    CWaitCursor wait;
    CString aliasPath = m_alias;
    if (!subPath.IsEmpty()) {
        aliasPath += subPath;
        if (aliasPath.Right(1) != u"\\")
            aliasPath += u"\\";
    }
    if (!append)
        Clear();

    const QDir dir(ToQString(folder));
    std::vector<CString> names;
    for (const CString& mask : m_masks) {
        const QStringList found = dir.entryList(QStringList{ToQString(mask)}, QDir::Files | QDir::Hidden);
        for (const QString& name : found)
            names.push_back(FromQString(name));
    }
    std::sort(names.begin(), names.end(), LessName);

    int row = GetItemCount();
    int added = 0;
    for (const CString& name : names) {
        std::vector<CAssetToken> tokens;
        const CString file = folder + name;
        if (CAssetManager::Instance().RegisterFile(file, aliasPath, tokens) != 0)
            continue;
        for (const CAssetToken& token : tokens) {
            if (AddItem(token, row) > 0) {
                ++row;
                ++added;
            }
        }
    }
    return added;
}

QImage CCtrlPalList::ThumbnailImage(const PLBmp& picture) const
{
    QImage thumb(m_thumbWidth, m_thumbHeight, QImage::Format_ARGB32_Premultiplied);
    thumb.fill(Qt::transparent);
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    PLBYTE* const* lines = picture.GetLineArray();
    if (width <= 0 || height <= 0 || !lines)
        return thumb;
    QImage source(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const PLBYTE* in = lines[y];
        auto* out = reinterpret_cast<QRgb*>(source.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const PLBYTE* p = in + 4 * x;  // B, G, R, A
            out[x] = qRgba(p[2], p[1], p[0], picture.HasAlpha() ? p[3] : 255);
        }
    }
    // The picture is fitted already; it is centred in the thumbnail's cell.
    const QImage fitted = source.width() > m_thumbWidth || source.height() > m_thumbHeight
                              ? source.scaled(m_thumbWidth, m_thumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : source;
    QPainter painter(&thumb);
    painter.drawImage((m_thumbWidth - fitted.width()) / 2, (m_thumbHeight - fitted.height()) / 2, fitted);
    return thumb;
}

LRESULT CCtrlPalList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CCtrlReportList::WindowProc(message, wParam, lParam);
        if (result != -1)
            SetExtendedStyle(GetExtendedStyle() | kLvsExBorderSelect);
        return result;
    }
    case WM_DESTROY:
        Clear();
        break;
    case WM_SHOWWINDOW:
        if (wParam && m_fillWhenPainted)
            m_fillAfterPaint = true;
        else if (wParam)
            FillWhenChanged();
        break;
    default:
        if (message == FillMessage()) {
            FillWhenChanged();
            return 0;
        }
        if (message == ShownMessage()) {
            // On the screen again: the rows show what the folder holds now,
            // loaded after the paint as the first ones were, or posted so
            // that no definition loads inside the show.
            if (m_fillWhenPainted)
                m_fillAfterPaint = true;
            else
                PostMessage(FillMessage(), 0, 0);
            return 0;
        }
        break;
    }
    return CCtrlReportList::WindowProc(message, wParam, lParam);
}

CString CCtrlPalList::FolderStamp(const CString& folder) const
{
    // The folder and every listed file's name, size and time: a file added,
    // taken away or written again changes it.
    CString stamp = folder;
    QStringList masks;
    for (const CString& mask : m_masks)
        masks << ToQString(mask);
    const QFileInfoList files = QDir(ToQString(folder)).entryInfoList(masks, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        stamp += u'\n' + FromQString(file.fileName());
        CString facts;
        facts.Format(u"|%lld|%lld", static_cast<long long>(file.size()),
                     static_cast<long long>(file.lastModified().toMSecsSinceEpoch()));
        stamp += facts;
    }
    return stamp;
}

void CCtrlPalList::FillWhenChanged()
{
    CString folder;
    if (!CGlobal::Instance().GetFolder(FillFolderKind(), folder))
        return;
    const CString stamp = FolderStamp(folder);
    if (m_filled && stamp == m_filledStamp)
        return;
    Fill(folder, CString(), false);
    m_filled = true;
    m_filledStamp = stamp;
}

BOOL CCtrlPalList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A list tells its owner when it starts painting (custom draw's first
    // stage); the rows are loaded once that paint is done.
    if (message == WM_NOTIFY && m_fillAfterPaint) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == NM_CUSTOMDRAW
            && reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam)->nmcd.dwDrawStage == CDDS_PREPAINT) {
            m_fillAfterPaint = false;
            PostMessage(FillMessage(), 0, 0);
        }
    }
    return CCtrlReportList::OnChildNotify(message, wParam, lParam, result);
}

// ---- shapes -------------------------------------------------------------

CCtrlPalShapeList::CCtrlPalShapeList() : CCtrlPalList(u"\\shapes\\", Masks({u"zip", u"dsh", u"psd"})) {}

// Destroyed while whole: the base's destructor would free the rows through its own no-op
// release, leaving each row's objects behind.
CCtrlPalShapeList::~CCtrlPalShapeList()
{
    if (m_hWnd)
        DestroyWindow();
}

int CCtrlPalShapeList::AddItem(const CAssetToken& token, int row)
{
    auto widget = std::make_unique<CWidget>();
    if (widget->Load(token) != 0)
        return 0;
    const std::unique_ptr<PLBmp> icon = widget->GetIconBitmap(m_thumbWidth, m_thumbHeight);
    if (!icon)
        return 0;
    const int image = m_images.Add(ThumbnailImage(*icon));
    if (image < 0)
        return 0;
    const int at = InsertItem(row, widget->GetName(), image);
    if (at < 0)
        return 0;
    SetItemData(at, reinterpret_cast<DWORD_PTR>(widget.release()));
    return 1;
}

void CCtrlPalShapeList::ReleaseItem(int row)
{
    delete reinterpret_cast<CWidget*>(GetItemData(row));
    SetItemData(row, 0);
}

int CCtrlPalShapeList::FillFolderKind() const
{
    return CGlobal::FOLDER_SHAPES;
}

// ---- buttons ------------------------------------------------------------

CCtrlPalButtonList::CCtrlPalButtonList() : CCtrlPalList(u"\\buttons\\", Masks({u"zip", u"dbu"})) {}

CCtrlPalButtonList::~CCtrlPalButtonList()
{
    if (m_hWnd)
        DestroyWindow();
}

int CCtrlPalButtonList::AddItem(const CAssetToken& token, int row)
{
    auto style = std::make_unique<CStyleButton>();
    if (style->Load(token) != 0)
        return 0;
    const std::unique_ptr<PLBmp> icon = style->GetIconImage(m_thumbWidth, m_thumbHeight);
    if (!icon)
        return 0;
    const int image = m_images.Add(ThumbnailImage(*icon));
    if (image < 0)
        return 0;
    const int at = InsertItem(row, u"", image);
    if (at < 0)
        return 0;
    SetItemData(at, reinterpret_cast<DWORD_PTR>(style.release()));
    return 1;
}

void CCtrlPalButtonList::ReleaseItem(int row)
{
    delete reinterpret_cast<CStyleButton*>(GetItemData(row));
    SetItemData(row, 0);
}

int CCtrlPalButtonList::FillFolderKind() const
{
    return CGlobal::FOLDER_BUTTONS;
}

// ---- templates ----------------------------------------------------------

CCtrlPalTemplateList::CCtrlPalTemplateList(int flags) : CCtrlPalList(u"\\templates\\", TemplateMasks(flags))
{
    TemplateCache& cache = Cache();
    if (!cache.images) {
        cache.images = std::make_unique<CImageList>();
        cache.images->Create(m_thumbWidth, m_thumbHeight, ILC_COLOR32, 0, 10);
    }
    ++cache.instances;
}

CCtrlPalTemplateList::~CCtrlPalTemplateList()
{
    // The window goes first: its rows point into the cache.
    if (m_hWnd)
        DestroyWindow();
    TemplateCache& cache = Cache();
    if (--cache.instances == 0)
        cache.Release();
}

CImageList* CCtrlPalTemplateList::GetThumbnails()
{
    return Cache().images.get();
}

DWORD CCtrlPalTemplateList::ExtraStyle() const
{
    return kLvsShareImageLists;
}

int CCtrlPalTemplateList::AddItem(const CAssetToken& token, int row)
{
    TemplateCache& cache = Cache();
    TemplateCache::Entry* entry = cache.Find(token);
    if (!entry) {
        auto style = std::make_unique<CStyleMenu>();
        if (style->Load(token) != 0 || !cache.images)
            return 0;
        const std::unique_ptr<PLBmp> icon = style->GetIconImage(m_thumbWidth, m_thumbHeight);
        if (!icon)
            return 0;
        const int image = cache.images->Add(ThumbnailImage(*icon));
        if (image < 0)
            return 0;
        entry = &cache.entries.emplace(token.Hash(), TemplateCache::Entry{token, style.release(), image})->second;
    }
    if (!entry->style || entry->image < 0)
        return 0;
    const int at = InsertItem(row, u"", entry->image);
    if (at < 0)
        return 0;
    SetItemData(at, reinterpret_cast<DWORD_PTR>(entry->style));
    return 1;
}

void CCtrlPalTemplateList::ReleaseItem(int row)
{
    SetItemData(row, 0);
}

int CCtrlPalTemplateList::FillFolderKind() const
{
    return CGlobal::FOLDER_TEMPLATES;
}

int CCtrlPalTemplateList::SharedStyleCount()
{
    return int(Cache().entries.size());
}

int CCtrlPalTemplateList::SharedImageCount()
{
    return Cache().images ? Cache().images->GetImageCount() : 0;
}
