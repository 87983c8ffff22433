#pragma once
// Fixtures of the drop tests: media made once per suite by ffmpeg and
// ImageMagick, a project bound to the application state, a canvas window over
// one of its menus, and data objects as a drag or a file manager makes them.

#include "tests/fixtures/TestMedia.h"
#include "tests/model/menus/CDvdMenuTestSupport.h"
#include "tests/platform/imaging/PsdWriter.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/CMenu.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CDragSrc.h"
#include "ui/shell/CMenuDropCanvas.h"
#include "ui/shell/DropHandlers.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace droptest {

/// The menu canvas as the drop commands see it: inserts into one menu.
class TestCanvas : public CWnd, public CMenuDropCanvas {
public:
    CDvdMenu* menu = nullptr;
    int shown = 0;
    bool refuse = false;

    BOOL Make(CDvdMenu* shownMenu)
    {
        menu = shownMenu;
        return CreateEx(0, nullptr, u"canvas", WS_POPUP | WS_VISIBLE, RECT{40, 30, 40 + 768, 30 + 576}, nullptr, 0);
    }
    CDvdMenuObj* InsertDroppedItem(const CDvdMenuObj* prototype) override
    {
        return menu && !refuse ? menu->AddItem(prototype, -1) : nullptr;
    }
    void ShowMenuAgain(CDvdMenu*) override { ++shown; }
    CWnd* GetCanvasWindow() override { return this; }

    /// A client point of the canvas in screen coordinates.
    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(&p);
        return p;
    }
};

/// A drag source carrying objects and files, as the program's lists do.
class TestDragSource : public CDragSrc {
public:
    std::vector<CObject*> objects;
    std::vector<CString> files;
    BOOL GetDragObjects(CObList& list) override
    {
        for (CObject* o : objects)
            list.AddTail(o);
        return !objects.empty();
    }
    void OnDragObjectsCopied(CObList&) override {}
    BOOL GetDragFiles(CStringList& list) override
    {
        for (const CString& f : files)
            list.AddTail(f);
        return !files.empty();
    }
    BOOL GetDragPointers(CPtrArray&) override { return FALSE; }
};

/// A data object over mime data it keeps alive.
class DataObject {
public:
    explicit DataObject(QMimeData* mime) : m_mime(mime) { m_data.Attach(m_mime.get()); }
    COleDataObject* get() { return &m_data; }

private:
    std::unique_ptr<QMimeData> m_mime;
    COleDataObject m_data;
};

/// What the program's own drag of these objects carries.
inline std::unique_ptr<DataObject> Dragged(std::vector<CObject*> objects)
{
    TestDragSource source;
    source.objects = std::move(objects);
    std::unique_ptr<COleDataSource> made(source.CreateDataSource());
    return std::make_unique<DataObject>(made ? made->MakeMimeData() : new QMimeData);
}

/// What a file manager's drag of these paths carries.
inline std::unique_ptr<DataObject> DroppedFiles(const std::vector<std::string>& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    mime->setUrls(urls);
    return std::make_unique<DataObject>(mime);
}

/// The command ids of a popup menu in order, and its default.
inline std::vector<UINT> Items(CMenu* menu)
{
    std::vector<UINT> ids;
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i)
        ids.push_back(menu->GetMenuItemID(i));
    return ids;
}

inline CString ItemText(CMenu* menu, UINT id)
{
    CString text;
    menu->GetMenuString(id, text, MF_BYCOMMAND);
    return text;
}

/// Media shared by a suite's tests, made once: the file names below in the
/// suite's folder.
class SuiteMedia {
public:
    static const std::string& Folder()
    {
        // The object holding the name removes the folder when the program's statics go, so
        // the name is still there when the folder is removed.
        struct Made {
            Made()
            {
                name = (std::filesystem::temp_directory_path() / "tq-drop-media-XXXXXX").string();
                if (!mkdtemp(name.data()))
                    name.clear();
            }
            ~Made()
            {
                std::error_code ec;
                if (!name.empty())
                    std::filesystem::remove_all(name, ec);
            }
            std::string name;
        };
        static const Made folder;
        return folder.name;
    }
    static std::string Path(const std::string& name) { return Folder() + "/" + name; }

    /// A second of compliant PAL MPEG-2 with `streams` MPEG audio streams.
    static std::string VideoCommand(int streams, const std::string& name)
    {
        std::string args = "-f lavfi -i testsrc=size=720x576:rate=25:duration=1 "
                           "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -map 0:v";
        for (int s = 0; s < streams; ++s)
            args += " -map 1:a";
        args += " -c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 9.8M -bufsize 1835k";
        if (streams > 0)
            args += " -c:a mp2 -b:a 128k -ac 2";
        args += " -f vob";
        return fixtures::FfmpegCommand(args, Path(name));
    }
    static std::string PictureCommand(const std::string& spec, const std::string& name)
    {
        return "convert " + spec + " 'PNG32:" + Path(name) + "' 2>/dev/null";
    }
};

/// A project bound to the application state with one PAL 4:3 menu shown on a
/// test canvas; a counting document sees the modified marks.
class DropTest : public menutest::MenuAssetTest {
protected:
    void SetUp() override
    {
        MenuAssetTest::SetUp();
        CGlobal::Instance().SetDocument(&project, &document);
        menu = project.AddMenu(-1, nullptr);
        ASSERT_NE(menu, nullptr);
        menu->SetPAL(TRUE);
        ASSERT_TRUE(canvas.Make(menu));
        CModalResponder::Get().Clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(CModalResponder::Get().Clear(), 0u) << "an expected message box did not show";
        canvas.DestroyWindow();
        CGlobal::Instance().SetDocument(nullptr, nullptr);
        project.Reset();
        MenuAssetTest::TearDown();
    }

    CAssetToken SuiteToken(const std::string& name)
    {
        CAssetToken token;
        EXPECT_EQ(CAssetManager::Instance().MakeToken(assettest::U(SuiteMedia::Path(name)), token), 0) << name;
        return token;
    }
    /// A handler's drop point at a client point of the canvas.
    void DropAt(CDropHandler& handler, int x, int y)
    {
        const POINT p = canvas.Screen(x, y);
        handler.m_dropX = p.x;
        handler.m_dropY = p.y;
    }
    CDvdMenuObj* LastItem() const
    {
        CDvdMenuObj* last = nullptr;
        for (POSITION p = menu->GetFirstItemPosition(); p;)
            last = menu->GetNextItem(p);
        return last;
    }
    /// The next message box is answered with OK; its text after the call.
    static void ExpectBox() { CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK); }
    static CString LastBoxText() { return CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text; }

    CDvdProject project;
    menutest::CountingDocument document;
    CDvdMenu* menu = nullptr;
    TestCanvas canvas;
};

}  // namespace droptest
