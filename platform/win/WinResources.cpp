#include "platform/win/WinResources.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/gdi/GdiRegionQt.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <map>

struct HICON__ {
    QImage image;
};

namespace {

UINT IdOf(LPCTSTR id)
{
    return IS_INTRESOURCE(id) ? UINT(reinterpret_cast<std::uintptr_t>(id)) : 0;
}

// Icons are shared per id for the process, like the platform's.
std::map<UINT, std::unique_ptr<HICON__>>& Icons()
{
    static std::map<UINT, std::unique_ptr<HICON__>> icons;
    return icons;
}

struct DragState {
    QPointer<QLabel> window;
    QPoint hotSpot;
    HWND lock = nullptr;  // the window whose client points place the picture; null: the screen's
};

DragState& Drag()
{
    static DragState state;
    return state;
}

// A point of the drag's window on the screen.
QPoint DragScreenPoint(POINT point)
{
    if (Drag().lock && ::IsWindow(Drag().lock))
        if (CWnd* wnd = CWnd::FromHandle(Drag().lock))
            wnd->ClientToScreen(&point);
    return QPoint(point.x, point.y);
}

}  // namespace

HICON LoadIcon(void*, LPCTSTR id)
{
    const UINT number = IdOf(id);
    auto& slot = Icons()[number];
    if (!slot) {
        const std::string path = CLangModule::Get().GetIconPath(number);
        QImage image = path.empty() ? QImage() : QImage(QString::fromStdString(path));
        if (image.isNull())
            return nullptr;
        slot = std::make_unique<HICON__>();
        slot->image = image.convertToFormat(QImage::Format_ARGB32);
    }
    return slot.get();
}

BOOL DestroyIcon(HICON icon)
{
    return icon != nullptr;
}

const QImage* IconImage(HICON icon)
{
    return icon ? &icon->image : nullptr;
}

namespace {

// Blends an ARGB picture onto a context pixel by pixel (exact, and icons are small).
void BlendOnto(CDC* dc, int x, int y, const QImage& picture)
{
    for (int row = 0; row < picture.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        for (int col = 0; col < picture.width(); ++col) {
            const QRgb p = line[col];
            const int alpha = qAlpha(p);
            if (alpha == 0)
                continue;
            COLORREF out = RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
            if (alpha < 255) {
                const COLORREF under = dc->GetPixel(x + col, y + row);
                if (under == CLR_INVALID)
                    continue;
                const auto mix = [alpha](int a, int b) { return BYTE((a * alpha + b * (255 - alpha)) / 255); };
                out = RGB(mix(qRed(p), GetRValue(under)), mix(qGreen(p), GetGValue(under)), mix(qBlue(p), GetBValue(under)));
            }
            dc->SetPixelV(x + col, y + row, out);
        }
    }
}

}  // namespace

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT)
{
    if (!dc || !icon)
        return FALSE;
    QImage picture = icon->image;
    if (cx > 0 && cy > 0 && (cx != picture.width() || cy != picture.height()))
        picture = picture.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (background) {
        RECT r{x, y, x + picture.width(), y + picture.height()};
        dc->FillRect(&r, background);
    }
    BlendOnto(dc, x, y, picture);
    return TRUE;
}

HBITMAP LoadBitmap(void*, LPCTSTR id)
{
    const std::string path = CLangModule::Get().GetBitmapPath(IdOf(id));
    const QImage image = path.empty() ? QImage() : QImage(QString::fromStdString(path));
    CBitmap bitmap;
    if (image.isNull() || !bitmap.CreateFromImage(image))
        return nullptr;
    return bitmap.Detach();
}

int EnumFontFamiliesEx(HDC, const LOGFONT* log, FONTENUMPROC proc, LPARAM data, DWORD)
{
    if (!proc)
        return 0;
    const QString wanted = log && log->lfFaceName[0] ? QString::fromUtf16(log->lfFaceName) : QString();
    int answer = 1;
    for (const QString& family : QFontDatabase::families()) {
        if (!wanted.isEmpty() && family.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        LOGFONT font;
        const std::u16string name = family.left(31).toStdU16String();
        std::copy(name.begin(), name.end(), font.lfFaceName);
        font.lfFaceName[name.size()] = 0;
        font.lfHeight = -11;
        font.lfWeight = 400;
        TEXTMETRIC metrics;
        answer = proc(&font, &metrics, QFontDatabase::isSmoothlyScalable(family) ? 4 /* TRUETYPE_FONTTYPE */ : 0, data);
        if (answer == 0)
            break;
    }
    return answer;
}

CString MatchedFontFace(LPCTSTR face)
{
    const QString wanted = face ? QString::fromUtf16(face) : QString();
    if (wanted.isEmpty())
        return CString();
    return FromQString(QFontInfo(QFont(wanted)).family());
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL)
{
    WinHost* host = WinHost::FromHwnd(hwnd);
    if (!host || !host->Widget())
        return 0;
    if (!region) {
        host->SetShape(std::nullopt);
        return 1;
    }
    if (GetObjectType(region) != OBJ_REGION)
        return 0;
    // The handle is only read; it stays the caller's.
    host->SetShape(QRegionFromHandle(region));
    return 1;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    WinHost* host = WinHost::FromHwnd(hwnd);
    if (!host || !host->Widget())
        return FALSE;
    host->Widget()->setWindowOpacity(flags & LWA_ALPHA ? alpha / 255.0 : 1.0);
    if (flags & LWA_COLORKEY)
        host->SetColorKey(qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
    else
        host->SetColorKey(std::nullopt);
    return TRUE;
}

// CImageList.

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_images.clear();
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    m_images.clear();
    return TRUE;
}

int CImageList::Add(const QImage& image)
{
    if (image.isNull())
        return -1;
    m_images.push_back(std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32).scaled(m_cx, m_cy)));
    return int(m_images.size()) - 1;
}

int CImageList::Add(HICON icon)
{
    return icon ? Add(icon->image) : -1;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!bitmap || !bitmap->GetSafeHandle())
        return -1;
    QImage strip = bitmap->ToImage().convertToFormat(QImage::Format_ARGB32);
    const int first = int(m_images.size());
    for (int x = 0; x + m_cx <= strip.width(); x += m_cx) {
        QImage cell = strip.copy(x, 0, m_cx, std::min(m_cy, strip.height()));
        for (int row = 0; row < cell.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(cell.scanLine(row));
            for (int col = 0; col < cell.width(); ++col) {
                if (RGB(BYTE(qRed(line[col])), BYTE(qGreen(line[col])), BYTE(qBlue(line[col]))) == mask)
                    line[col] = 0;
            }
        }
        m_images.push_back(std::make_unique<QImage>(cell));
    }
    return int(m_images.size()) > first ? first : -1;
}

BOOL CImageList::Remove(int index)
{
    if (index == -1) {
        m_images.clear();
        return TRUE;
    }
    if (index < 0 || index >= int(m_images.size()))
        return FALSE;
    m_images.erase(m_images.begin() + index);
    return TRUE;
}

const QImage* CImageList::Image(int index) const
{
    return index >= 0 && index < int(m_images.size()) ? m_images[std::size_t(index)].get() : nullptr;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT)
{
    const QImage* image = Image(index);
    if (!dc || !image)
        return FALSE;
    BlendOnto(dc, at.x, at.y, *image);
    return TRUE;
}

BOOL CImageList::BeginDrag(int index, POINT hotSpot)
{
    const QImage* image = Image(index);
    if (!image || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return FALSE;
    EndDrag();
    auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setPixmap(QPixmap::fromImage(*image));
    label->resize(image->size());
    Drag().window = label;
    Drag().hotSpot = QPoint(hotSpot.x, hotSpot.y);
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd* lock, POINT point)
{
    if (!Drag().window)
        return FALSE;
    Drag().lock = lock ? lock->m_hWnd : nullptr;
    Drag().window->move(DragScreenPoint(point) - Drag().hotSpot);
    Drag().window->show();
    return TRUE;
}

BOOL CImageList::DragMove(POINT point)
{
    if (!Drag().window)
        return FALSE;
    // In the window's coordinates, as the drag began.
    Drag().window->move(DragScreenPoint(point) - Drag().hotSpot);
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL show)
{
    if (!Drag().window)
        return FALSE;
    Drag().window->setVisible(show != FALSE);
    return TRUE;
}

BOOL CImageList::DragLeave(CWnd*)
{
    return DragShowNolock(FALSE);
}

void CImageList::EndDrag()
{
    if (Drag().window) {
        Drag().window->hide();
        Drag().window->deleteLater();
    }
    Drag().window = nullptr;
    Drag().lock = nullptr;
}

QLabel* CImageList::DragWindow()
{
    return Drag().window;
}
