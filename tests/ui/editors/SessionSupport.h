#pragma once
// Shared pieces of the programs that scripts drive under a virtual X server:
// a document that ignores the modified mark, screen rectangles as text, and
// files the script reads written whole (under a temporary name, renamed).

#include "core/state/CGlobalBinding.h"
#include "platform/win/WinUser.h"

#include <QFile>
#include <QString>

namespace session {

class NullDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return CString(); }
};

/// "left top width height" of a client rectangle, in screen pixels.
inline QString RectText(CWnd& wnd, const RECT& client)
{
    RECT r = client;
    wnd.ClientToScreen(&r);
    return QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right - r.left).arg(r.bottom - r.top);
}

inline void WriteFile(const QString& path, const QString& text)
{
    QFile file(path + QStringLiteral(".tmp"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.close();
        QFile::remove(path);
        file.rename(path);
    }
}

}  // namespace session
