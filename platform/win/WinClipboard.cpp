/*
 * Carries clipboard and drag-and-drop data between Windows-style memory blocks and Qt's MIME data.
 * A COleDataSource collects bytes by format and turns them into one QMimeData for the clipboard or
 * a drag; a COleDataObject reads such data back into new blocks. Format numbers hold only within
 * the process, so registered formats travel by name inside a MIME type. On the receiving side a
 * DropFilter on the window's widget translates Qt drag events into calls on its COleDropTarget,
 * while in test mode DoDragDrop makes those calls directly.
 */
#include "platform/win/WinClipboard.h"

#include "platform/mfc/CStringQt.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>

// The handle is a pointer to this heap object, made by BlockOf and ended by GlobalFree.
struct HGLOBAL__ {
    std::vector<BYTE> bytes;
};

namespace {

constexpr std::size_t kMaxGlobalBytes = std::size_t(1) << 30;
const QString kTextMime = QStringLiteral("text/plain");
const QString kUriMime = QStringLiteral("text/uri-list");
const QString kPrefix = QStringLiteral("application/x-tq.");

// The two maps mirror each other, name to number and number to name, and must be changed together
// under the lock.
struct FormatTable {
    std::mutex lock;  // guards both maps
    std::map<std::u16string, UINT> ids;
    std::map<UINT, std::u16string> names;
    UINT next = 0xC000;
};

FormatTable& Formats()
{
    static FormatTable table;
    return table;
}

// Answers a copy, since a reference into the map would be used after the lock is gone. A number
// that was not registered here gives an empty name.
std::u16string FormatName(UINT format)
{
    FormatTable& table = Formats();
    std::lock_guard guard(table.lock);
    const auto it = table.names.find(format);
    return it == table.names.end() ? std::u16string() : it->second;
}

// Writes the lowest byte first whatever the machine's byte order: 20 becomes 14 00 00 00 in hex.
// The vector must already reach four bytes past the position.
void PutLE32(std::vector<BYTE>& out, std::size_t at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = BYTE(value >> (8 * i));
}

DWORD GetLE32(const std::vector<BYTE>& in, std::size_t at)
{
    DWORD value = 0;
    // The cast comes before the shift so that a high byte of 0x80 or more does not land in the
    // sign bit of an int.
    for (int i = 0; i < 4; ++i)
        value |= DWORD(in[at + std::size_t(i)]) << (8 * i);
    return value;
}

// The complete paths of a CF_HDROP block; a damaged block gives what came
// before the damage.
std::vector<std::u16string> DropPaths(const std::vector<BYTE>& bytes)
{
    std::vector<std::u16string> paths;
    if (bytes.size() < DROPFILES::SIZE)
        return paths;
    const std::size_t offset = GetLE32(bytes, 0);
    const bool wide = GetLE32(bytes, 16) != 0;
    // The offset comes from the data itself, so one that points into the header or past the end
    // yields no paths.
    if (offset < DROPFILES::SIZE || offset >= bytes.size())
        return paths;
    std::size_t at = offset;
    const std::size_t unit = wide ? 2 : 1;
    // Asking for a whole unit keeps a lone last byte of a wide list from being read as half a
    // character.
    while (at + unit <= bytes.size()) {
        std::u16string path;
        bool ended = false;
        while (at + unit <= bytes.size()) {
            const char16_t c = wide ? char16_t(bytes[at] | (bytes[at + 1] << 8)) : char16_t(bytes[at]);
            at += unit;
            if (c == 0) {
                ended = true;
                break;
            }
            path.push_back(c);
        }
        // An empty string marks the end of the list, and a path cut off before its null is
        // dropped. So "a", null, "b", null, null gives both paths, but "a", null, "b" gives only
        // "a".
        if (!ended || path.empty())
            break;
        paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<BYTE> BytesOf(HGLOBAL memory)
{
    return memory ? memory->bytes : std::vector<BYTE>();
}

// The caller owns the new block and must release it or pass it to something that does, such as
// CacheGlobalData.
HGLOBAL BlockOf(std::vector<BYTE> bytes)
{
    auto* memory = new HGLOBAL__;
    memory->bytes = std::move(bytes);
    return memory;
}

// What the Qt side holds for one of our formats.
void PutFormat(QMimeData* mime, CLIPFORMAT format, const std::vector<BYTE>& bytes)
{
    // Both text formats land in Qt's single text entry, so when a source holds both, the one put
    // last stands.
    switch (format) {
    case CF_UNICODETEXT: {
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        // Text stops at its first null. With no null, find answers npos and substr keeps the whole
        // string.
        text = text.substr(0, text.find(u'\0'));
        mime->setText(QString::fromStdU16String(text));
        return;
    }
    case CF_TEXT: {
        const auto* begin = reinterpret_cast<const char*>(bytes.data());
        // The length is bounded by the block, because the bytes need not contain a null.
        mime->setText(QString::fromUtf8(begin, qsizetype(strnlen(begin, bytes.size()))));
        return;
    }
    case CF_HDROP: {
        QList<QUrl> urls;
        for (const std::u16string& path : DropPaths(bytes))
            urls << QUrl::fromLocalFile(QString::fromStdU16String(path));
        mime->setUrls(urls);
        return;
    }
    default: {
        const CString type = ClipboardFormatMime(format);
        // A format without a MIME type, such as a number nobody registered, is left out of the
        // data.
        if (!type.IsEmpty())
            mime->setData(ToQString(type), QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        return;
    }
    }
}

std::vector<CLIPFORMAT> FormatsOf(const QMimeData* mime)
{
    std::vector<CLIPFORMAT> formats;
    if (!mime)
        return formats;
    for (const QString& type : mime->formats()) {
        if (type == kTextMime) {
            // Qt has one text type for both formats, so each is offered, Unicode first in the
            // enumeration.
            formats.push_back(CF_UNICODETEXT);
            formats.push_back(CF_TEXT);
        } else if (type == kUriMime) {
            formats.push_back(CF_HDROP);
        } else if (type.startsWith(kPrefix)) {
            // Undoes the percent encoding of ClipboardFormatMime. Registering the name here gives
            // it a local number even if this process has not met it before; a name that gets no
            // number is skipped.
            const QString name = QUrl::fromPercentEncoding(type.mid(kPrefix.size()).toLatin1());
            if (const UINT id = RegisterClipboardFormat(FromQString(name)))
                formats.push_back(CLIPFORMAT(id));
        }
    }
    return formats;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes)
{
    if (bytes > kMaxGlobalBytes)
        return nullptr;
    // The block starts zeroed whatever the flags say, as they are ignored.
    return BlockOf(std::vector<BYTE>(bytes, 0));
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    delete memory;
    return nullptr;
}

void* GlobalLock(HGLOBAL memory)
{
    // There is no lock count: the pointer stays good until the block is freed, and GlobalUnlock
    // has nothing to do.
    return memory ? memory->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE;
}

std::size_t GlobalSize(HGLOBAL memory)
{
    return memory ? memory->bytes.size() : 0;
}

UINT RegisterClipboardFormat(LPCTSTR name)
{
    if (!name || !*name)
        return 0;
    FormatTable& table = Formats();
    std::lock_guard guard(table.lock);
    // Tries the next free number at once: a known name keeps its old number and next stays as it
    // was.
    const auto [it, fresh] = table.ids.try_emplace(name, table.next);
    if (fresh) {
        if (table.next > 0xFFFF) {
            // Past 0xFFFF the entry just added has to go again, or a later call with this name
            // would find it and answer an invalid number. The range from 0xC000 allows 16384
            // names.
            table.ids.erase(it);
            return 0;
        }
        table.names[table.next] = name;
        ++table.next;
    }
    return it->second;
}

CString ClipboardFormatMime(UINT format)
{
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return FromQString(kTextMime);
    case CF_HDROP:
        return FromQString(kUriMime);
    case CF_DIB:
        return FromQString(kPrefix + QStringLiteral("dib"));
    default:
        break;
    }
    const std::u16string name = FormatName(format);
    if (name.empty())
        return CString();
    // A name may hold characters that do not belong in a MIME type, so "My Data" becomes
    // "application/x-tq.My%20Data".
    return FromQString(kPrefix + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdU16String(name))));
}

// Builds the layout that DropPaths reads: a zeroed header, then the paths in two-byte units, low
// byte first, with a null after each and one more at the end. The path "/a" becomes 2F 00 61 00 00
// 00 00 00. An empty path in the list would read as its end and hide those behind it.
HDROP MakeDropFiles(const std::vector<CString>& paths)
{
    std::vector<BYTE> bytes(DROPFILES::SIZE, 0);
    // The list begins directly behind the header, so its offset is the header's size.
    PutLE32(bytes, 0, DWORD(DROPFILES::SIZE));  // pFiles
    PutLE32(bytes, 16, 1);                      // fWide; the point and fNC stay 0
    for (const CString& path : paths) {
        for (int i = 0; i < path.GetLength(); ++i) {
            bytes.push_back(BYTE(path[i] & 0xFF));
            bytes.push_back(BYTE(path[i] >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return BlockOf(std::move(bytes));
}

UINT DragQueryFile(HDROP drop, UINT index, LPTSTR buffer, UINT bufferChars)
{
    if (!drop)
        return 0;
    const std::vector<std::u16string> paths = DropPaths(drop->bytes);
    // This index asks for the number of paths and leaves the buffer alone.
    if (index == 0xFFFFFFFFu)
        return UINT(paths.size());
    if (index >= paths.size())
        return 0;
    const std::u16string& path = paths[index];
    // A path that does not fit is not cut: nothing is copied and the caller
    // learns the length it needs.
    if (buffer && bufferChars > path.size()) {
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = 0;
    } else if (buffer && bufferChars > 0) {
        buffer[0] = 0;
    }
    // The length leaves out the null, so a path of 5 units needs a buffer of 6.
    return UINT(path.size());
}

// Frees the block, so the handle must not be used afterwards.
void DragFinish(HDROP drop)
{
    GlobalFree(drop);
}

// COleDataObject.

COleDataObject::~COleDataObject() = default;

BOOL COleDataObject::AttachClipboard()
{
    Release();
    const QMimeData* clip = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!clip)
        return FALSE;
    // A copy: the clipboard may change while the object is read.
    m_owned = std::make_unique<QMimeData>();
    for (const QString& type : clip->formats())
        m_owned->setData(type, clip->data(type));
    // From here on reads go through m_data, which points into the copy held by m_owned.
    m_data = m_owned.get();
    return TRUE;
}

// Only borrows the data: it must outlive the use of this object, as a Qt event's data does while
// the event is handled.
void COleDataObject::Attach(const QMimeData* data)
{
    Release();
    m_data = data;
}

// After a clipboard attach m_data points into m_owned, so both go together. The enumeration is
// emptied too, and GetNextFormat answers FALSE until BeginEnumFormats runs again.
void COleDataObject::Release()
{
    m_owned.reset();
    m_data = nullptr;
    m_formats.clear();
    m_next = 0;
}

void COleDataObject::BeginEnumFormats()
{
    m_formats = FormatsOf(m_data);
    m_next = 0;
}

BOOL COleDataObject::GetNextFormat(CLIPFORMAT* format)
{
    if (m_next >= m_formats.size())
        return FALSE;
    if (format)
        *format = m_formats[m_next];
    ++m_next;
    return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const
{
    // Works from a fresh list instead of m_formats, so a query in the middle of an enumeration
    // does not disturb it.
    const std::vector<CLIPFORMAT> formats = FormatsOf(m_data);
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Answers a new block that the caller must free, or null when the format is not on offer.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const
{
    if (!m_data || !IsDataAvailable(format))
        return nullptr;
    switch (format) {
    case CF_UNICODETEXT: {
        const QString text = m_data->text();
        // One unit more than the text leaves a null at the end: "ab" takes 6 bytes.
        std::vector<BYTE> bytes(std::size_t(text.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), text.utf16(), std::size_t(text.size()) * 2);
        return BlockOf(std::move(bytes));
    }
    case CF_TEXT: {
        QByteArray utf8 = m_data->text().toUtf8();
        std::vector<BYTE> bytes(utf8.begin(), utf8.end());
        bytes.push_back(0);
        return BlockOf(std::move(bytes));
    }
    case CF_HDROP: {
        std::vector<CString> paths;
        for (const QUrl& url : m_data->urls()) {
            // Links that are not local files are passed over; if none remain, the result is a
            // block with an empty list, not null.
            if (url.isLocalFile())
                paths.push_back(FromQString(url.toLocalFile()));
        }
        return MakeDropFiles(paths);
    }
    default: {
        const QByteArray data = m_data->data(ToQString(ClipboardFormatMime(format)));
        return BlockOf(std::vector<BYTE>(data.begin(), data.end()));
    }
    }
}

// COleDataSource.

COleDataSource::COleDataSource() = default;
COleDataSource::~COleDataSource() = default;

// Takes over the block: its bytes are copied and the handle is freed, so the caller must not touch
// it again. A second call for a format replaces the first one's bytes, and a null handle stores an
// empty entry.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL memory)
{
    m_formats[format] = BytesOf(memory);
    GlobalFree(memory);
}

// Each call builds a new object for the caller to own; the clipboard and QDrag take theirs over,
// and the test path holds its own in a unique_ptr.
QMimeData* COleDataSource::MakeMimeData() const
{
    auto* mime = new QMimeData;
    for (const auto& [format, bytes] : m_formats)
        PutFormat(mime, format, bytes);
    return mime;
}

void COleDataSource::SetClipboard()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(MakeMimeData());
}

DWORD COleDataSource::DoDragDrop(DWORD effects, const RECT*)
{
    // Counts as a modal loop until the function returns, in test mode too, so that
    // CModalLoop::Depth reports a drag in progress on this thread.
    const CModalLoop loop;
    CModalResponder& responder = CModalResponder::Get();
    if (responder.IsTestMode()) {
        auto answer = responder.Take(CModalResponder::Kind::DragLoop, "drag loop");
        // Without a scripted answer or a window to drop on, the drag ends as if cancelled.
        if (!answer || !answer->dropWindow)
            return DROPEFFECT_NONE;
        COleDropTarget* target = COleDropTarget::ForWindow(answer->dropWindow);
        CWnd* wnd = CWnd::FromHandle(answer->dropWindow);
        if (!target || !wnd)
            return DROPEFFECT_NONE;
        // Declared before the data object that borrows it, so it is destroyed after it.
        std::unique_ptr<QMimeData> mime(MakeMimeData());
        COleDataObject data;
        data.Attach(mime.get());
        POINT client = answer->dropPoint;
        wnd->ScreenToClient(&client);
        const DWORD keys = MK_LBUTTON;
        DWORD effect = target->OnDragEnter(wnd, &data, keys, CPoint(client)) & effects;
        // Only this second answer decides; the one from OnDragEnter is overwritten. Masking with
        // the offered effects turns a move into DROPEFFECT_NONE when the source offers only a
        // copy.
        effect = target->OnDragOver(wnd, &data, keys, CPoint(client)) & effects;
        if (effect == DROPEFFECT_NONE) {
            target->OnDragLeave(wnd);
            return DROPEFFECT_NONE;
        }
        return target->OnDrop(wnd, &data, effect, CPoint(client)) ? effect : DROPEFFECT_NONE;
    }
    QObject* source = QApplication::activeWindow() ? static_cast<QObject*>(QApplication::activeWindow())
                                                   : static_cast<QObject*>(QCoreApplication::instance());
    // Qt deletes the drag object itself once the drag is over, so it is made with new and not
    // deleted here.
    auto* drag = new QDrag(source);
    drag->setMimeData(MakeMimeData());
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    // This call blocks until the user drops or cancels, while events go on being handled inside
    // it.
    switch (drag->exec(actions)) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

// COleDropTarget.

namespace {

std::map<HWND, COleDropTarget*>& Targets()
{
    static std::map<HWND, COleDropTarget*> targets;
    return targets;
}

// Qt wants a single action, so a mix of effects is settled in the order move, copy, link: copy and
// move together give a move.
Qt::DropAction ToAction(DWORD effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    return DWORD(MouseKeyFlags(buttons, modifiers));
}

// Turns a window widget's drag events into the target's calls.
class DropFilter : public QObject {
public:
    DropFilter(COleDropTarget* target, QObject* parent) : QObject(parent), m_target(target) {}

protected:
    // Answering true keeps the event from the widget. Other event types, and a target whose window
    // has no host, pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override
    {
        CWnd* wnd = m_target->GetWindow();
        WinHost* host = WinHost::FromWnd(wnd);
        if (!wnd || !host)
            return false;
        const auto clientPoint = [&](const QPointF& position) {
            // Qt counts from the widget's corner, the target from the client area's. With the
            // client area at (2, 22), a position of (10, 30) becomes (8, 8).
            const QPoint p = position.toPoint() - host->ClientArea().topLeft();
            return CPoint(p.x(), p.y());
        };
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The cast fits both events, because Qt derives QDragEnterEvent from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            COleDataObject data;
            data.Attach(drag->mimeData());
            const DWORD keys = KeyState(drag->buttons(), drag->modifiers());
            const CPoint point = clientPoint(drag->position());
            DWORD effect = event->type() == QEvent::DragEnter ? m_target->OnDragEnter(wnd, &data, keys, point)
                                                               : m_target->OnDragOver(wnd, &data, keys, point);
            m_target->OnDragScroll(wnd, keys, point);
            if (effect == DROPEFFECT_NONE) {
                drag->ignore();
            } else {
                drag->setDropAction(ToAction(effect));
                drag->accept();
            }
            // Kept for the drop, which does not ask the target for an effect again but passes this
            // one to OnDrop.
            m_lastEffect = effect;
            return true;
        }
        case QEvent::DragLeave:
            m_target->OnDragLeave(wnd);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            COleDataObject data;
            data.Attach(drop->mimeData());
            if (m_target->OnDrop(wnd, &data, m_lastEffect, clientPoint(drop->position()))) {
                drop->setDropAction(ToAction(m_lastEffect));
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    COleDropTarget* m_target;
    DWORD m_lastEffect = DROPEFFECT_NONE;
};

}  // namespace

COleDropTarget::COleDropTarget() = default;

// Revoking here keeps the handle table and the event filter from pointing at a destroyed target.
COleDropTarget::~COleDropTarget()
{
    Revoke();
}

// The window must already have its host and widget. A target serves one window at a time, so a
// second call fails until Revoke has run.
BOOL COleDropTarget::Register(CWnd* wnd)
{
    WinHost* host = WinHost::FromWnd(wnd);
    if (!host || !host->Widget() || m_pWnd)
        return FALSE;
    m_pWnd = wnd;
    Targets()[wnd->m_hWnd] = this;
    host->Widget()->setAcceptDrops(true);
    m_filter = new DropFilter(this, host->Widget());
    host->Widget()->installEventFilter(m_filter);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_pWnd)
        return;
    // Entries are found by target and not by handle, so this works even if the window's handle has
    // changed since Register.
    std::erase_if(Targets(), [this](const auto& entry) { return entry.second == this; });
    if (WinHost* host = WinHost::FromWnd(m_pWnd); host && host->Widget()) {
        host->Widget()->removeEventFilter(m_filter);
        host->Widget()->setAcceptDrops(false);
    }
    delete m_filter;
    m_filter = nullptr;
    m_pWnd = nullptr;
}

COleDropTarget* COleDropTarget::ForWindow(HWND hwnd)
{
    const auto it = Targets().find(hwnd);
    return it == Targets().end() ? nullptr : it->second;
}

DWORD COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

// The default refuses, which makes DropFilter ignore the drag and ends a scripted one with
// DROPEFFECT_NONE.
DWORD COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*)
{
}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DWORD, CPoint)
{
    // With FALSE the drop counts as not taken, even if OnDragOver agreed to an effect.
    return FALSE;
}

DWORD COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

// CSharedFile.

HGLOBAL CSharedFile::Detach()
{
    // The length is taken before the file is emptied, and the rewind is needed because writing
    // leaves the position behind the data. The caller owns the block, and the file can be filled
    // anew.
    const auto length = std::size_t(GetLength());
    std::vector<BYTE> bytes(length);
    SeekToBegin();
    if (length)
        Read(bytes.data(), UINT(length));
    SetLength(0);
    return BlockOf(std::move(bytes));
}

// Replaces the file's content with a copy of the block. The handle is neither kept nor freed, so
// it stays the caller's, and the final rewind lets reading start at the first byte.
void CSharedFile::SetHandle(HGLOBAL memory, BOOL)
{
    SetLength(0);
    if (memory && !memory->bytes.empty())
        Write(memory->bytes.data(), UINT(memory->bytes.size()));
    SeekToBegin();
}
