#pragma once
// Shared start-up of the style fuzz targets: a private home whose program
// folder holds a few pictures, a shape, a button and a drop-zone style, so
// the folder aliases ("\templates\", "\buttons\", ...) lead somewhere; fonts
// for measuring texts; the model's classes registered.

#include "ModelFuzzSupport.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "platform/mfc/CString.h"

#include <QColor>
#include <QImage>

#include <string>

#include <sys/stat.h>

namespace stylefuzz {

inline void WriteFile(const std::string& path, const std::string& text)
{
    modelfuzz::WriteFile(path, text.data(), text.size());
}

/// Sets up the process; returns the program folder.
inline std::string Start(const char* name, int* argc, char*** argv)
{
    const std::string& home = modelfuzz::Start(name, argc, argv);
    const std::string program = home + "/program";
    ::mkdir(program.c_str(), 0700);
    for (const char* folder : {"shapes", "buttons", "dropzones", "templates"}) {
        const std::string path = program + "/" + folder;
        ::mkdir(path.c_str(), 0700);
        QImage icon(12, 9, QImage::Format_ARGB32);
        icon.fill(QColor(200, 40, 40));
        icon.save(QString::fromStdString(path + "/icon.png"), "PNG");
    }
    WriteFile(program + "/shapes/s.dsh", "[SHAPEDEF]\nname=S\n[ICON]\nasset=icon.png\n[MASK]\nasset=icon.png\n"
                                         "[SHAPE]\nasset=icon.png\n");
    WriteFile(program + "/buttons/b.dbu", "[BTNDEF]\nname=B\n[ICON]\nasset=icon.png\n[WIDGET]\n"
                                          "asset=\\shapes\\s.dsh\n[SIZE]\nwidth=40\nheight=20\n[TEXT]\nvalue=B\n");
    WriteFile(program + "/dropzones/z.ddz", "[DZDEF]\nname=Z\n[ICON]\nasset=icon.png\n[VISUAL]\nasset=icon.png\n");
    CGlobal::Instance().SetProgramFolder(CString::FromUtf8(program));
    CAssetManager::Instance().Purge(true, true);
    return program;
}

} // namespace stylefuzz
