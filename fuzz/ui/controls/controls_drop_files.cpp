// Feeds arbitrary bytes to the dropped-file reader of the controls: with an
// even first byte the rest is a CF_HDROP block, with an odd one it is another
// program's text/uri-list. Every path read must be whole (no embedded NUL,
// shorter than the reader's limit) and the reader must never crash.
#include "ui/controls/CDragSrc.h"

#include <QByteArray>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    CStringList files;
    if ((data[0] & 1) == 0) {
        HGLOBAL block = GlobalAlloc(GHND, size - 1);
        if (!block)
            return 0;
        if (size > 1)
            std::memcpy(GlobalLock(block), data + 1, size - 1);
        ReadDropFiles(block, files);
        GlobalFree(block);
    } else {
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
        COleDataObject object;
        object.Attach(&mime);
        GetDropFiles(&object, files);
    }
    for (POSITION p = files.GetHeadPosition(); p;) {
        const CString& path = files.GetNext(p);
        if (path.IsEmpty() || path.GetLength() >= 4096 || path.Find(u'\0') >= 0)
            __builtin_trap();
    }
    return 0;
}
