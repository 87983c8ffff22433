// The bytes another process can send to the second program's single-instance guard, over a
// real local socket to a real listener in this process. The first byte chooses how the rest
// is cut into writes (whole, or pieces of 1 to 64 bytes), so a message also arrives split
// across reads. A whole message (a 4-byte big-endian length of at most 64 KB, then the
// path) is handed over once, as its UTF-8 reads, and acknowledged; a longer length closes
// the connection; anything short of a whole message hands nothing over. Nothing may crash,
// hang or leak.
#include "fuzz/FuzzScratch.h"
#include "menuimage/Just1_32.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr quint32 kMaxMessageBytes = 64 * 1024; // the guard's limit
constexpr int kCuts[8] = {0, 1, 2, 3, 4, 5, 7, 64}; // 0: one write

struct Listener {
    TJustOne32 guard;
    int handOvers = 0;
    QString last;
};

Listener* g_listener = nullptr;

// Serves both ends until done() holds; a hang past the deadline is a finding.
template <typename Done>
void ServeUntil(QLocalSocket& client, Done done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            __builtin_trap();
        QCoreApplication::processEvents();
        client.waitForReadyRead(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("XDG_RUNTIME_DIR", fuzzscratch::Folder("fuzz_hand_over").c_str(), 1);
    static QCoreApplication app(*argc, *argv);
    static Listener listener;
    if (!listener.guard.Listen([](const QString& path) {
            ++g_listener->handOvers;
            g_listener->last = path;
        }))
        std::abort();
    g_listener = &listener;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > kMaxMessageBytes + 64)
        return 0;
    const int cut = kCuts[data[0] % 8];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const quint32 length = bytes.size() < 4 ? 0
                                             : (quint32(uchar(bytes[0])) << 24) | (quint32(uchar(bytes[1])) << 16) |
                                                   (quint32(uchar(bytes[2])) << 8) | quint32(uchar(bytes[3]));
    const bool tooLong = bytes.size() >= 4 && length > kMaxMessageBytes;
    const bool whole = bytes.size() >= 4 && !tooLong && bytes.size() >= 4 + qsizetype(length);

    Listener& l = *g_listener;
    const int before = l.handOvers;
    QLocalSocket client;
    client.connectToServer(TJustOne32::GuardBase() + QStringLiteral(".socket"));
    if (!client.waitForConnected(2000))
        __builtin_trap();
    for (qsizetype at = 0; at < bytes.size() && client.state() == QLocalSocket::ConnectedState;) {
        const qsizetype n = cut == 0 ? bytes.size() : std::min<qsizetype>(cut, bytes.size() - at);
        client.write(bytes.constData() + at, n);
        client.waitForBytesWritten(1000);
        QCoreApplication::processEvents();
        at += n;
    }
    if (whole) {
        ServeUntil(client, [&] { return l.handOvers != before && client.bytesAvailable() > 0; });
        if (l.handOvers != before + 1 || client.read(1) != "1" || l.last != QString::fromUtf8(bytes.mid(4, length)))
            __builtin_trap();
    } else if (tooLong) {
        ServeUntil(client, [&] { return client.state() == QLocalSocket::UnconnectedState; });
    }
    client.abort();
    // The listener's end sees the close, and its socket goes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (l.handOvers != before + (whole ? 1 : 0))
        __builtin_trap();
    return 0;
}
