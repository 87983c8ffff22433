// Feeds arbitrary tips files with an arbitrary stored read position and time
// stamp to the tip dialog (without its window) and its panel: never a crash;
// the panel holds at most ten lines, no word longer than 99 characters, and
// a read position that cannot be reached gives text 481 with the file closed.
//
// Input: 8 bytes of stored position (signed, little-endian), 1 byte choosing
// whether the stored stamp matches the file, then the file's bytes.
#include "app/CDlgTipOfDay.h"
#include "core/state/CGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Home {
    QTemporaryDir dir;
    Home()
    {
        setenv("HOME", dir.path().toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8().constData(), 1);
        CGlobal::Instance().SetProgramFolder(reinterpret_cast<const char16_t*>((dir.path() + "/").utf16()));
    }
};

Home& TheHome()
{
    static Home home;
    return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9)
        return 0;
    Home& home = TheHome();
    std::int64_t position = 0;
    std::memcpy(&position, data, 8);
    const bool sameStamp = data[8] & 1;
    const QString path = home.dir.path() + "/Tips.txt";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 9), qint64(size - 9));
    }
    CGlobal& global = CGlobal::Instance();
    CString pos;
    pos.Format(u"%lld", static_cast<long long>(position));
    global.SetSetting(CGlobal::SETTING_TIP_FILEPOS, pos);
    CString stamp;
    stamp.Format(u"%ld", long(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    global.SetSetting(CGlobal::SETTING_TIP_TIMESTAMP, sameStamp ? stamp : CString(u"x"));

    auto dialog = std::make_unique<CDlgTipOfDay>(nullptr);
    CWndTipText panel;
    CString tip = dialog->GetTip();
    for (int round = 0; round < 3; ++round) {
        panel.SetText(tip);
        if (panel.GetLineCount() < 0 || panel.GetLineCount() > CWndTipText::kMaxLines)
            __builtin_trap();
        for (int i = 0; i < panel.GetLineCount(); ++i) {
            const CString& line = panel.GetLine(i);
            int run = 0;
            for (int k = 0; k < line.GetLength(); ++k) {
                run = (line[k] == u' ' || line[k] == u'\t') ? 0 : run + 1;
                if (run > CWndTipText::kMaxWord)
                    __builtin_trap();
            }
        }
        dialog->NextTip(tip);
    }
    // A stored place past the end (with the stamp kept) cannot be reached.
    if (sameStamp && position > std::int64_t(size - 9) && dialog->IsFileOpen())
        __builtin_trap();
    return 0;
}
