// A stranger's drag source: a small window that, when pressed, drags one
// crafted payload in the program's private formats or as a file list, so a
// session can drop what no window of the program made into its drop windows.
//
// Usage: foreign_drag_source <kind> <target pid> <media folder>
//   objects-foreign   "CObjects" written by another process (this one)
//   objects-unknown   "CObjects" stamped with the target's id, a class no drop accepts
//   objects-short     "CObjects" stamped with the target's id, cut inside the class name
//   pointers          "GenericPtr" stamped with the target's id, pointers into nothing
//   uris              a uri-list: missing files, a folder, damaged media, a remote address
//   picture           a uri-list of one good picture (picture.png): the drop a window takes
//   file:<name>       a uri-list of the one file <name> in the media folder
// The window is named "drag source <kind>"; the program ends after the drag
// (at once: a target that reads the data only after the drop finds nobody).

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void PutLE(QByteArray& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// An object list as the program's archive writes it: process id, count, then
// each object as a new-class record (tag, schema, name) and its fields.
QByteArray ObjectList(std::uint32_t pid, const QByteArray& className, const QByteArray& fields)
{
    QByteArray bytes;
    PutLE(bytes, pid, 4);
    PutLE(bytes, 1, 4);
    PutLE(bytes, 0xFFFF, 2);
    PutLE(bytes, 1, 2);
    PutLE(bytes, std::uint64_t(className.size()), 2);
    bytes.append(className);
    bytes.append(fields);
    return bytes;
}

QMimeData* Payload(const QString& kind, std::uint32_t target, const QString& media)
{
    auto* mime = new QMimeData;
    const QString objects = QStringLiteral("application/x-tq.CObjects");
    if (kind == "objects-foreign") {
        // A style as the program would write it, but from this process.
        mime->setData(objects, ObjectList(std::uint32_t(::getpid()), "CStyleButton", QByteArray(64, '\0')));
    } else if (kind == "objects-unknown") {
        // A class the program knows but takes from no drag.
        mime->setData(objects, ObjectList(target, "CDvdProject", QByteArray(64, '\x7f')));
    } else if (kind == "objects-short") {
        mime->setData(objects, ObjectList(target, "CStyleButton", QByteArray()).left(17));
    } else if (kind == "pointers") {
        QByteArray bytes;
        PutLE(bytes, target, 4);
        PutLE(bytes, 3, 4);
        for (std::uint64_t p : {std::uint64_t(0x10), std::uint64_t(0xdeadbeef0000), ~std::uint64_t(0)})
            PutLE(bytes, p, 8);
        mime->setData(QStringLiteral("application/x-tq.GenericPtr"), bytes);
    } else if (kind == "picture") {
        mime->setUrls({QUrl::fromLocalFile(media + "/picture.png")});
    } else if (kind.startsWith(QStringLiteral("file:"))) {
        mime->setUrls({QUrl::fromLocalFile(media + "/" + kind.mid(5))});
    } else {
        mime->setUrls({QUrl::fromLocalFile(media + "/missing.mpg"), QUrl::fromLocalFile(media),
                       QUrl::fromLocalFile(media + "/damaged.mpg"), QUrl::fromLocalFile(media + "/damaged.png"),
                       QUrl::fromLocalFile(media + "/damaged.wav"), QUrl(QStringLiteral("http://example.invalid/a.png"))});
    }
    return mime;
}

class Source : public QWidget {
public:
    Source(QString kind, std::uint32_t target, QString media)
        : m_kind(std::move(kind)), m_target(target), m_media(std::move(media))
    {
        setWindowTitle(QStringLiteral("drag source ") + m_kind);
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::darkGreen));
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        drag->setMimeData(Payload(m_kind, m_target, m_media));
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        std::printf("drag %s ended: %d\n", qPrintable(m_kind), int(action));
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QString m_kind;
    std::uint32_t m_target;
    QString m_media;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: foreign_drag_source <kind> <target pid> <media folder>\n");
        return 2;
    }
    Source source(QString::fromLocal8Bit(argv[1]), std::uint32_t(std::strtoul(argv[2], nullptr, 10)),
                  QString::fromLocal8Bit(argv[3]));
    source.setGeometry(900, 700, 200, 150);
    source.show();
    return app.exec();
}
