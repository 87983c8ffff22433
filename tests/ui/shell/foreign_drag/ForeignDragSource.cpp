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
//   file:<names>      a uri-list of the files <names> (comma-separated) in the media folder
// The window is named "drag source <kind>"; the program ends after the drag
// (at once: a target that reads the data only after the drop finds nobody).
// It prints "drag <kind> ended: <action> finished: <flag>": the action the
// drag ended with (0 when no window took the drag at its last place), and
// whether the target said it took the drop when it had finished with it
// (the X drop protocol's finished message, which Qt's drag does not read:
// 1, 0, or "none" when no such message came).

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <unistd.h>
#include <xcb/xcb.h>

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
        QList<QUrl> urls;
        for (const QString& name : kind.mid(5).split(QLatin1Char(',')))
            urls.append(QUrl::fromLocalFile(media + "/" + name));
        mime->setUrls(urls);
    } else {
        mime->setUrls({QUrl::fromLocalFile(media + "/missing.mpg"), QUrl::fromLocalFile(media),
                       QUrl::fromLocalFile(media + "/damaged.mpg"), QUrl::fromLocalFile(media + "/damaged.png"),
                       QUrl::fromLocalFile(media + "/damaged.wav"), QUrl(QStringLiteral("http://example.invalid/a.png"))});
    }
    return mime;
}

// Watches for the target's finished message of the drop.
class FinishedWatch : public QAbstractNativeEventFilter {
public:
    FinishedWatch()
    {
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            m_connection = x11->connection();
            const char name[] = "XdndFinished";
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
            if (reply)
                m_atom = reply->atom;
            std::free(reply);
        }
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !m_atom)
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->type == m_atom)
            m_flag = int(client->data.data32[1] & 1);
        return false;
    }
    /// 1 or 0 as the target said, -1 before it said anything.
    int Flag() const { return m_flag; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_atom = 0;
    int m_flag = -1;
};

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
        FinishedWatch finished;
        qApp->installNativeEventFilter(&finished);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        // The target answers a drop once it has read the data: a few seconds
        // at most, even on a loaded machine.
        if (action != Qt::IgnoreAction) {
            QDeadlineTimer deadline(10000);
            while (finished.Flag() < 0 && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        qApp->removeNativeEventFilter(&finished);
        const QByteArray flag = finished.Flag() < 0 ? QByteArray("none") : QByteArray::number(finished.Flag());
        std::printf("drag %s ended: %d finished: %s\n", qPrintable(m_kind), int(action), flag.constData());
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
