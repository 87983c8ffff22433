// Fuzzed stored texts for the settings the preferences edit ("IsPAL",
// "MenuDelay", "SubDelay", "Palette", "ColorMap", "ContrMap", the two text
// styles, "Path_output" and "Path_cache"): every page loads them and applies,
// twice. Never a crash, and what the first Apply wrote reads back to the
// same values, so the second Apply writes exactly the same.
//
// Input: the ten texts in that order, separated by zero bytes (UTF-8).
// Folder texts are placed under the private home, so a fuzzed path never
// makes folders elsewhere.
#include "app/CDlgPref.h"
#include "fuzz/FuzzFontLeaks.h"
#include "fuzz/FuzzScratch.h"
#include "core/state/CGlobal.h"
#include "model/tools/CToolList.h"
#include "platform/registry/CRegStore.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Host {
    // The process's own folder (removed at exit), as every target's.
    std::string dir = fuzzscratch::Folder("fuzz_pref_settings");
    int argc = 1;
    char name[16] = "pref_settings";
    char* argv[2] = {name, nullptr};
    // Never deleted: Qt's own teardown must not run among the static
    // destructors at exit.
    QApplication* app = nullptr;
    Host()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        app = new QApplication(argc, argv);
        WinHost::Install();
        CModalResponder::Get().SetTestMode(true);
        CToolList::RegisterApplicationList();
    }
};

Host& TheHost()
{
    static Host host;
    return host;
}

using Values = std::map<std::u16string, std::u16string>;

Values Snapshot()
{
    Values values;
    std::vector<CRegValueInfo> infos;
    const CString key = CGlobal::Instance().GetSettingsKey();
    CRegStore::Instance().EnumValues(key, &infos);
    for (const CRegValueInfo& info : infos) {
        std::u16string text;
        CRegStore::Instance().GetString(key, info.name.c_str(), &text);
        values[info.name] = text;
    }
    return values;
}

void LoadAndApplyEveryPage()
{
    CDlgPref dialog(nullptr);
    if (!dialog.Create(CDlgPropTab::kTemplate, nullptr))
        return;
    for (int i = 0; i < dialog.GetPageCount(); ++i) {
        if (CDlgPropTabPage* page = dialog.GetPage(i))
            page->Apply();
    }
    dialog.DestroyWindow();
    // The widgets of the destroyed windows go now, not when a loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    Host& host = TheHost();
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back().push_back(char(data[i]));
    }
    texts.resize(10);

    CGlobal& global = CGlobal::Instance();
    CRegStore::Instance().DeleteKey(u"Software\\Mirolan\\Thornquaile", true);
    const int ids[] = {CGlobal::SETTING_ISPAL,    CGlobal::SETTING_MENUDELAY,    CGlobal::SETTING_SUBDELAY,
                       CGlobal::SETTING_PALETTE,  CGlobal::SETTING_COLORMAP,     CGlobal::SETTING_CONTRMAP,
                       CGlobal::SETTING_SUBPTXTSTYLE, CGlobal::SETTING_MENUTXTSTYLE};
    for (int i = 0; i < 8; ++i)
        global.SetSetting(ids[i], CString::FromUtf8(texts[std::size_t(i)]));
    const CString home = CString::FromUtf8(host.dir + "/folders/");
    for (int i = 8; i < 10; ++i) {
        CString folder = CString::FromUtf8(texts[std::size_t(i)]);
        if (folder.Find(u"..") >= 0)
            continue;
        global.WriteProfileText(i == 8 ? u"Path_output" : u"Path_cache", home + folder);
    }

    LoadAndApplyEveryPage();
    const Values first = Snapshot();
    LoadAndApplyEveryPage();
    if (Snapshot() != first)
        __builtin_trap();
    return 0;
}
