// Arbitrary bytes through each thumbnail image reader: BMP from memory, GIF, PNG and JPEG
// from a file, as the picker reads them.
#include "fuzz/FuzzScratch.h"
#include "menuimage/vcl/ImageCodecs.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QImage image;
    vcl::ReadBmp(bytes, &image);

    static const QString path = QString::fromStdString(fuzzscratch::File("fuzz_picture_files", "input.bin", true));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();
    vcl::ReadGifFile(path, &image);
    vcl::ReadPngFile(path, &image);
    vcl::ReadJpegFile(path, &image);
    return 0;
}
