// Arbitrary bytes as the second program's settings store (one file a maker
// key): keys open and values read whatever the file holds; a store written
// back and read again writes the same bytes a second time.
#include "fuzz/FuzzScratch.h"
#include "menuimage/vcl/TRegistry.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const QString kKey = QStringLiteral("Software\\Fuzzmaker\\Tamber Lin Solo");

QByteArray Rewrite(const QString& path)
{
    {
        vcl::TRegistry registry;
        if (!registry.OpenKey(kKey, true))
            __builtin_trap();
        registry.WriteString(QStringLiteral("Last"), QStringLiteral("a\\b\r\nc=d"));
        if (!registry.CloseKey())
            __builtin_trap();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        __builtin_trap();
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = [] {
        const std::string folder = fuzzscratch::Folder("fuzz_settings_store", true);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        return vcl::TRegistry::StorePath(QStringLiteral("Fuzzmaker"));
    }();
    if (size > (1u << 20) + 16)
        return 0;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    {
        vcl::TRegistry registry;
        // The first line, if it names a key, is opened and its values read.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
        const QString first = text.section(u'\n', 0, 0);
        if (first.startsWith(u'[') && registry.OpenKey(first.mid(1, first.size() - 2), false)) {
            registry.ValueExists(QStringLiteral("Name"));
            registry.ReadString(QStringLiteral("Name"));
        }
        registry.OpenKey(kKey, false);
        registry.ReadString(QStringLiteral("Last"));
    }
    const QByteArray once = Rewrite(path);
    if (Rewrite(path) != once)
        __builtin_trap();
    return 0;
}
