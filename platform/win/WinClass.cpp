/*
 * Keeps a process-wide table of window classes, keyed by the lower-cased name, and answers lookups
 * from it. Registration stores a copy of the class with its own copy of the name, and lookups hand
 * out copies whose name pointer leads back into the table. Every access takes the table's mutex,
 * which is not recursive, so no function may call another locking one while holding it.
 * AfxRegisterWndClass builds on this by deriving a name from its arguments.
 */
#include "platform/win/WinClass.h"

#include "platform/mfc/CStringQt.h"

#include <QString>

#include <map>
#include <mutex>

namespace {

struct ClassRecord {
    WNDCLASS wc;
    std::u16string name;
    WinHostMaker maker = nullptr;
};

// Class names compare without regard to case.
std::u16string Key(LPCTSTR name)
{
    return QString::fromUtf16(name).toLower().toStdU16String();
}

struct ClassTable {
    std::mutex lock;  // guards classes
    std::map<std::u16string, ClassRecord> classes;
    ATOM next = 0xC000;
};

ClassTable& Table()
{
    static ClassTable table;
    return table;
}

WNDCLASS DefaultClass()
{
    WNDCLASS wc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour is passed as a brush by its index plus one, so that index 0 does not look
    // like a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
    return wc;
}

}  // namespace

ATOM RegisterClassWithMaker(const WNDCLASS& wc, WinHostMaker maker)
{
    // The ordinal test must come before the dereference, since such a value is a number in a
    // pointer's place.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName)
        return 0;
    ClassTable& table = Table();
    std::lock_guard guard(table.lock);
    ClassRecord& record = table.classes[Key(wc.lpszClassName)];
    record.name = wc.lpszClassName;
    record.wc = wc;
    // The caller's text may be temporary, as it is in AfxRegisterWndClass, so the stored class
    // points at the record's own name.
    record.wc.lpszClassName = record.name.c_str();
    record.maker = maker;
    return table.next++;
}

ATOM RegisterClass(const WNDCLASS* wc)
{
    return wc ? RegisterClassWithMaker(*wc, nullptr) : 0;
}

BOOL GetClassInfo(void*, LPCTSTR name, WNDCLASS* wc)
{
    if (!name || IS_INTRESOURCE(name))
        return FALSE;
    ClassTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto it = table.classes.find(Key(name));
    if (it == table.classes.end())
        return FALSE;
    if (wc)
        *wc = it->second.wc;
    return TRUE;
}

WNDCLASS LookupWindowClass(LPCTSTR name, WinHostMaker* maker)
{
    if (maker)
        *maker = nullptr;
    if (name && !IS_INTRESOURCE(name)) {
        ClassTable& table = Table();
        std::lock_guard guard(table.lock);
        if (const auto it = table.classes.find(Key(name)); it != table.classes.end()) {
            if (maker)
                *maker = it->second.maker;
            return it->second.wc;
        }
    }
    return DefaultClass();
}

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // Style 8 with three null handles gives "Afx:8:0:0:0".
    const QString name = QStringLiteral("Afx:%1:%2:%3:%4")
                             .arg(classStyle, 0, 16)
                             .arg(quintptr(cursor), 0, 16)
                             .arg(quintptr(background), 0, 16)
                             .arg(quintptr(icon), 0, 16);
    const std::u16string key = name.toLower().toStdU16String();
    {
        // The inner block lets go of the lock before RegisterClass takes it again; holding it
        // across that call would deadlock.
        ClassTable& table = Table();
        std::lock_guard guard(table.lock);
        if (const auto it = table.classes.find(key); it != table.classes.end())
            return it->second.name.c_str();
    }
    const std::u16string text = name.toStdU16String();
    WNDCLASS wc;
    wc.style = classStyle;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = text.c_str();
    RegisterClass(&wc);
    ClassTable& table = Table();
    std::lock_guard guard(table.lock);
    // The pointer outlives the lock because map entries do not move when others are added.
    return table.classes[key].name.c_str();
}

LPCTSTR DoubleClickClass()
{
    const WNDCLASS plain = DefaultClass();
    return AfxRegisterWndClass(CS_DBLCLKS, plain.hCursor, plain.hbrBackground, plain.hIcon);
}
