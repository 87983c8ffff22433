// Arbitrary bytes as a menu document: it loads or is refused, never crashes.
#include "menuimage/MenuDocument.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMenuDocument doc;
    QString error;
    ReadDocument(QByteArray(reinterpret_cast<const char*>(data), int(size)), &doc, &error);
    return 0;
}
