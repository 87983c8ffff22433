#pragma once
// Media for the menu, button, disc and drop-zone pane tests, made once per
// test program: a still picture and an MPEG-2 clip by ffmpeg, layered
// documents written in code. Tokens come from the asset manager.

#include "InspectorTestSupport.h"
#include "tests/fixtures/TestMedia.h"
#include "tests/platform/imaging/PsdWriter.h"

#include "assets/core/CAssetManager.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlEdit.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace panestest {

inline PLPixel32 White(int, int) { return PLPixel32(255, 255, 255, 255); }
inline PLPixel32 Grey(int, int) { return PLPixel32(90, 90, 90, 255); }

/// Writes a 64 x 48 layered document with the named layers (each a white
/// 32 x 24 square at the top left).
inline void WriteLayered(const std::string& path, const std::vector<std::string>& names)
{
    std::vector<imagingtest::PsdLayer> layers;
    for (const std::string& name : names)
        layers.push_back({name, 0, 0, 24, 32, true, true, &White});
    const imagingtest::Bytes bytes = imagingtest::WritePsd(64, 48, layers, &Grey, false);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Media {
    QTemporaryDir dir;
    bool made = false;

    static Media& Get()
    {
        static Media media;
        if (!media.made)
            media.Make();
        return media;
    }
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    /// The asset manager's token of a made file.
    CAssetToken Token(const std::string& name) const
    {
        CAssetToken token;
        EXPECT_EQ(CAssetManager::Instance().MakeToken(CString(QString::fromStdString(Path(name)).toStdU16String()),
                                                      token),
                  0)
            << name;
        return token;
    }

private:
    void Make()
    {
        made = fixtures::RunCommandsTogether({
            fixtures::PictureCommand("color=c=red:s=64x48", Path("still.png")),
            fixtures::PictureCommand("color=c=blue:s=64x48", Path("other.png")),
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=352x288:rate=25:duration=2 -c:v mpeg2video -g 12 -f vob",
                                    Path("clip.mpg")),
            fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:duration=3:sample_rate=48000 -ac 2 -c:a ac3",
                                    Path("tone.ac3")),
        });
        WriteLayered(Path("overlay.psd"), {"Background", "Overlay", "Text"});
        WriteLayered(Path("plain.psd"), {"One", "Two", "Three"});
        WriteLayered(Path("widget.psd"), {"Icon", "Highlight", "Mask"});
        fixtures::WriteTextFile(Path("broken.psd"), "8BPS this is no layered document");
    }
};

/// Sends a scroll message from a slider to the window that hears it.
inline void Scroll(CWnd& target, CWnd& slider, UINT code, int position)
{
    target.SendMessage(WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(slider.m_hWnd));
}

/// Chooses an entry of a combo button as the user does: the selection, then
/// CBN_SELENDOK to the combo's parent.
inline void Choose(CCtrlComboBtn& combo, int index)
{
    combo.SetCurSel(index);
    combo.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(combo.GetDlgCtrlID(), CBN_SELENDOK),
                                   reinterpret_cast<LPARAM>(combo.m_hWnd));
}

inline CString ButtonText(CCtrlComboBtn& combo)
{
    CString text;
    combo.m_button.GetWindowText(text);
    return text;
}

/// Enters a value in an edit and presses Enter as the edit reports it.
inline void Enter(CCtrlEdit& edit, LPCTSTR text)
{
    edit.SetWindowText(text);
    edit.GetOwner()->SendMessage(CCtrlEdit::EditEnterMessage(), VK_RETURN, LPARAM(edit.GetDlgCtrlID()));
}

}  // namespace panestest
