// The drop-handler factory (which payload gives which handler), the windows
// each handler accepts and the menus it offers on each part.

#include "DropTestSupport.h"

#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "platform/win/CMenu.h"
#include "ui/controls/DropPayloads.h"

#include <filesystem>
#include <fstream>

namespace {

using droptest::SuiteMedia;

PLPixel32 White(int, int)
{
    return PLPixel32(255, 255, 255, 255);
}

void WritePsd(const std::string& name, const std::vector<std::string>& layerNames)
{
    std::vector<imagingtest::PsdLayer> layers;
    for (const std::string& layer : layerNames)
        layers.push_back({layer, 0, 0, 8, 8, true, true, &White});
    const imagingtest::Bytes bytes = imagingtest::WritePsd(16, 16, layers, &White, false);
    fixtures::WriteTextFile(SuiteMedia::Path(name), std::string(bytes.begin(), bytes.end()));
}

class DropFactoryTest : public droptest::DropTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fixtures::RunCommandsTogether({
            SuiteMedia::PictureCommand("-size 40x30 xc:red", "still.png"),
            SuiteMedia::VideoCommand(1, "clip.mpg"),
            fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a mp2 -b:a 128k",
                                    SuiteMedia::Path("tone.mp2")),
        }));
        WritePsd("widget.psd", {"Icon", "Highlight", "Mask", "Shape"});
        WritePsd("foreign.psd", {"Icon", "Background"});
        fixtures::WriteTextFile(SuiteMedia::Path("notes.xyz"), "not media");
        fixtures::WriteTextFile(SuiteMedia::Path("lines.srt"), "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    }

    // The handler made for the data, owned here.
    CDropHandler* Make(droptest::DataObject& data)
    {
        m_chain.reset(CDropHandlerFactory().CreateHandler(data.get()));
        return m_chain.get();
    }
    int ChainLength() const { return m_chain ? m_chain->Count() : 0; }

    struct ChainDeleter {
        void operator()(CDropHandler* h) const { h->DeleteChain(); }
    };
    std::unique_ptr<CDropHandler, ChainDeleter> m_chain;
};

// Counts the handlers its payload class makes.
class OwnPayload : public CDropObjCObject {
    DECLARE_SERIAL(OwnPayload)
public:
    static inline int made = 0;
    CDropHandler* CreateDropHandler() override
    {
        ++made;
        return new CDropHandlerWidget(CWidget());
    }
};
IMPLEMENT_SERIAL(OwnPayload, CDropObjCObject, 1)

struct Registered {
    Registered() { RegisterDropHandlers(); }
    ~Registered() { CDropHandlerFactory::SetCreator(nullptr); }
};

TEST_F(DropFactoryTest, DroppedFilesGiveOneHandlerEachInDropOrder)
{
    Registered creator;
    // Unknown files give nothing; the first known file heads the chain.
    auto data = droptest::DroppedFiles({SuiteMedia::Path("notes.xyz"), SuiteMedia::Path("still.png"),
                                        SuiteMedia::Path("clip.mpg"), SuiteMedia::Path("tone.mp2"),
                                        SuiteMedia::Path("lines.srt"), SuiteMedia::Path("widget.psd")});
    CDropHandler* head = Make(*data);
    ASSERT_NE(head, nullptr);
    EXPECT_NE(dynamic_cast<CDropHandlerImage*>(head), nullptr);
    ASSERT_EQ(ChainLength(), 5);
    EXPECT_NE(dynamic_cast<CDropHandlerVideo*>(head->GetAt(1)), nullptr);
    EXPECT_NE(dynamic_cast<CDropHandlerAudio*>(head->GetAt(2)), nullptr);
    EXPECT_NE(dynamic_cast<CDropHandlerTextList*>(head->GetAt(3)), nullptr);
    EXPECT_NE(dynamic_cast<CDropHandlerLayered*>(head->GetAt(4)), nullptr);

    EXPECT_EQ(Make(*droptest::DroppedFiles({SuiteMedia::Path("notes.xyz")})), nullptr);
    EXPECT_EQ(Make(*droptest::DroppedFiles({})), nullptr);
    // Without the creator no window takes anything.
    CDropHandlerFactory::SetCreator(nullptr);
    EXPECT_EQ(Make(*droptest::DroppedFiles({SuiteMedia::Path("still.png")})), nullptr);
}

TEST_F(DropFactoryTest, FilesThatGiveNoMediaGiveAHandlerThatOnlyRefuses)
{
    Registered creator;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "drop-unusable";
    std::filesystem::create_directories(folder);
    std::ofstream((folder / "empty.png").string()).close();
    // The start of a video, its first picture cut off.
    {
        std::ifstream clip(SuiteMedia::Path("clip.mpg"), std::ios::binary);
        std::vector<char> start(2048);
        clip.read(start.data(), std::streamsize(start.size()));
        std::ofstream((folder / "start.mpg").string(), std::ios::binary).write(start.data(), clip.gcount());
    }
    // A picture of no bytes, a file that is not there and a video without one
    // whole picture: every drop window takes the drag, offers nothing, and
    // the drop only says why.
    for (const std::string& name : {std::string("empty.png"), std::string("gone.mpg"), std::string("start.mpg")}) {
        CDropHandler* head = Make(*droptest::DroppedFiles({(folder / name).string()}));
        ASSERT_NE(dynamic_cast<CDropHandlerUnusable*>(head), nullptr) << name;
        EXPECT_EQ(ChainLength(), 1);
        EXPECT_TRUE(head->Accepts(DROP_ON_MENU_CANVAS | DROP_ON_VIDEO_BAR | DROP_ON_AUDIO_BAR));
        for (CMenu* strip : {head->GetMenuOnMenu(nullptr, nullptr), head->GetMenuOnButton(nullptr, nullptr),
                             head->GetMenuOnTimeline(DROP_ON_VIDEO_BAR, 0, 0, nullptr)}) {
            ASSERT_NE(strip, nullptr) << name;
            EXPECT_EQ(strip->GetMenuItemCount(), 0) << name;
        }
    }
    // A usable file in the same drag is all the drag offers.
    CDropHandler* head = Make(*droptest::DroppedFiles({(folder / "empty.png").string(), SuiteMedia::Path("still.png")}));
    EXPECT_NE(dynamic_cast<CDropHandlerImage*>(head), nullptr);
    EXPECT_EQ(ChainLength(), 1);
    std::filesystem::remove_all(folder);
}

// Files dropped together that cannot serve: a file that is not there, the
// first pack of a disc's video (no picture, no sound) and a picture of junk.
// The drop says once why for each, naming it; the window tells the drag's
// source it refused. A piece of video holding sound alone gives its sound.
TEST_F(DropFactoryTest, FilesThatCannotServeAreNamedOnceEachWithWhy)
{
    Registered creator;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "drop-cannot-serve";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(fixtures::RunCommandsTogether({
        fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v mpeg2video -f dvd",
                                (folder / "disc.vob").string()),
        fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a mp2 -f vob",
                                (folder / "sound.mpg").string()),
    }));
    {
        std::ifstream disc((folder / "disc.vob").string(), std::ios::binary);
        std::vector<char> start(2048);
        disc.read(start.data(), std::streamsize(start.size()));
        std::ofstream((folder / "nav.mpg").string(), std::ios::binary).write(start.data(), disc.gcount());
    }
    fixtures::WriteTextFile((folder / "junk.png").string(), "\x89PNG\r\n\x1a\n junk bytes, no picture");

    const std::string missing = (folder / "missing.mpg").string();
    const std::string nav = (folder / "nav.mpg").string();
    const std::string junk = (folder / "junk.png").string();
    CDropHandler* head = Make(*droptest::DroppedFiles({missing, nav, junk}));
    ASSERT_NE(dynamic_cast<CDropHandlerUnusable*>(head), nullptr);
    EXPECT_EQ(ChainLength(), 1);
    EXPECT_TRUE(head->IsRefused());
    EXPECT_FALSE(head->DropOnImageControl(nullptr));
    ExpectBox();
    EXPECT_TRUE(head->RefuseDrop());
    const CString said = LastBoxText();
    EXPECT_NE(said.Find(CString::FromUtf8(missing + ": The file does not exist.")), -1) << said.ToUtf8();
    EXPECT_NE(said.Find(CString::FromUtf8(nav + ": The file is damaged.")), -1) << said.ToUtf8();
    EXPECT_NE(said.Find(CString::FromUtf8(junk + ": The file is damaged.")), -1) << said.ToUtf8();

    EXPECT_NE(dynamic_cast<CDropHandlerAudio*>(Make(*droptest::DroppedFiles({(folder / "sound.mpg").string()}))),
              nullptr);
    // Usable payloads are not refused.
    EXPECT_FALSE(Make(*droptest::DroppedFiles({SuiteMedia::Path("still.png")}))->IsRefused());
    m_chain.reset();
    std::filesystem::remove_all(folder);
}

// A folder the drag brings in is the project's only once a drop used one of
// its files, whatever handler of the chain stands for it and however many
// windows hold handlers of the drag: until then the saved project does not
// hold it, and it goes with the last handler.
TEST_F(DropFactoryTest, ADraggedFolderStaysOnlyWithADropThatUsedIt)
{
    Registered creator;
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "drop-folders";
    for (const char* name : {"a", "b", "c"}) {
        std::filesystem::create_directories(root / name);
        std::filesystem::copy_file(SuiteMedia::Path("still.png"), root / name / "still.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const auto file = [&](const char* name) { return (root / name / "still.png").string(); };
    CAssetManager& manager = CAssetManager::Instance();
    const auto aliases = [&] { return manager.WithResolver([](CAssetResolver& r) { return r.GetFolderToAlias().GetCount(); }); };
    const auto stored = [&] {
        CMemFile bytes;
        {
            CArchive ar(&bytes, CArchive::store);
            manager.Serialize(ar);
        }
        return bytes.GetLength();
    };
    const int before = aliases();
    const ULONGLONG saved = stored();

    // Files that gave nothing keep nothing, not even while their handler lives.
    Make(*droptest::DroppedFiles({(root / "a" / "missing.mpg").string(), (root / "b" / "junk.xyz").string()}));
    EXPECT_EQ(aliases(), before);
    m_chain.reset();

    // The canvas keeps the handler it made when the drag came in; the strip's
    // window makes another; neither drop made anything.
    Make(*droptest::DroppedFiles({file("a"), file("b")}));
    std::unique_ptr<CDropHandler, ChainDeleter> other(CDropHandlerFactory().CreateHandler(
        droptest::DroppedFiles({file("a")})->get()));
    EXPECT_EQ(aliases(), before + 2);
    EXPECT_EQ(stored(), saved) << "a drag's folders are not written with the project";
    m_chain.reset();
    EXPECT_EQ(aliases(), before + 1) << "a's folder is still held";
    other.reset();
    EXPECT_EQ(aliases(), before);

    // A drop of the head: its folder stays, the chain's other file's goes,
    // and a handler of the same drag freed later takes nothing back.
    Make(*droptest::DroppedFiles({file("c"), file("b")}));
    other.reset(CDropHandlerFactory().CreateHandler(droptest::DroppedFiles({file("c")})->get()));
    m_chain->m_dropMade = TRUE;
    m_chain.reset();
    other.reset();
    EXPECT_EQ(aliases(), before + 1);
    EXPECT_GT(stored(), saved);
    CString alias;
    EXPECT_TRUE(manager.WithResolver([&](CAssetResolver& r) {
        return r.GetFolderToAlias().Lookup(CString::FromUtf8((root / "c").string() + "/").MakeLower(), alias);
    }));
    std::filesystem::remove_all(root);
}

TEST_F(DropFactoryTest, DraggedObjectsGiveTheirHandlerAndAreFreed)
{
    Registered creator;
    CStyleButton button;
    CStyleDropZone zone;
    CStyleMenu menuStyle;
    CWidget widget;
    OwnPayload own;
    OwnPayload::made = 0;

    // The button style derives from the drop-zone style and must stay one.
    CDropHandler* handler = Make(*droptest::Dragged({&button, &zone}));
    ASSERT_NE(dynamic_cast<CDropHandlerButtonStyle*>(handler), nullptr);
    EXPECT_EQ(ChainLength(), 1);
    EXPECT_EQ(typeid(*Make(*droptest::Dragged({&zone}))), typeid(CDropHandlerZoneStyle));
    EXPECT_EQ(typeid(*Make(*droptest::Dragged({&menuStyle}))), typeid(CDropHandlerMenuStyle));
    EXPECT_EQ(typeid(*Make(*droptest::Dragged({&widget}))), typeid(CDropHandlerWidget));
    EXPECT_EQ(typeid(*Make(*droptest::Dragged({&own, &button}))), typeid(CDropHandlerWidget));
    EXPECT_EQ(OwnPayload::made, 1);
    // The base payload class makes none.
    CDropObjCObject plain;
    EXPECT_EQ(Make(*droptest::Dragged({&plain})), nullptr);
}

TEST_F(DropFactoryTest, DraggedTokensOfLayeredPicturesBecomeWidgetsThatLoad)
{
    Registered creator;
    CAssetToken layered = SuiteToken("widget.psd");
    CDropHandler* handler = Make(*droptest::Dragged({&layered}));
    auto* widget = dynamic_cast<CDropHandlerWidget*>(handler);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->GetWidget().IsEmpty());
    EXPECT_NE(widget->GetWidget().GetShape(), nullptr);

    // A layered picture whose layers name no widget roles gives nothing,
    // never a widget handler with an empty shape.
    CAssetToken foreign = SuiteToken("foreign.psd");
    EXPECT_EQ(Make(*droptest::Dragged({&foreign})), nullptr);
    // A dragged token of any other kind gives nothing either.
    CAssetToken still = SuiteToken("still.png");
    EXPECT_EQ(Make(*droptest::Dragged({&still})), nullptr);
}

// One handler of every class, over a file that need not exist.
struct EveryHandler {
    const CAssetToken token{u"\\x\\file"};
    CDropHandlerAudio audio{token};
    CDropHandlerImage image{token};
    CDropHandlerLayered layered{token};
    CDropHandlerVideo video{token};
    CDropHandlerTextList list{token};
    CDropHandlerMenuStyle menuStyle{CStyleMenu()};
    CDropHandlerZoneStyle zoneStyle{CStyleDropZone()};
    CDropHandlerButtonStyle buttonStyle{CStyleButton()};
    CDropHandlerWidget widget{CWidget()};
};

TEST_F(DropFactoryTest, EachHandlerAcceptsItsWindows)
{
    EveryHandler h;
    // A picture and a subtitle list take an audio bar too, only to say they
    // give no sound.
    const DWORD masks[] = {7, 8, 16, 32, 128, 256, 512, 0};
    struct Row {
        CDropHandler* handler;
        const char* accepted;  // one letter per mask above
    } rows[] = {
        {&h.audio, "10100000"},     {&h.image, "10100010"},       {&h.layered, "10100010"},
        {&h.video, "11100010"},     {&h.list, "00110000"},        {&h.menuStyle, "10000000"},
        {&h.zoneStyle, "10000000"}, {&h.buttonStyle, "10000000"}, {&h.widget, "10000000"},
    };
    for (const Row& row : rows) {
        std::string got;
        for (DWORD mask : masks)
            got += row.handler->Accepts(mask) ? '1' : '0';
        EXPECT_EQ(got, row.accepted) << typeid(*row.handler).name();
    }
    // Each part of the canvas alone is a menu-canvas window too.
    EXPECT_TRUE(h.widget.Accepts(DROP_ON_BUTTON));
}

TEST_F(DropFactoryTest, MenusOfEachPartWithTheirDefaults)
{
    EveryHandler h;
    CDvdMenuButton button;
    CDvdMenuDropZone zone;
    enum Part { BACKGROUND, DROPZONE, BUTTON };
    struct Row {
        CDropHandler* handler;
        Part part;
        std::vector<UINT> items;  // empty: no menu
        UINT byDefault;
    } rows[] = {
        {&h.audio, BACKGROUND, {DropCmd::AUDIO}, UINT(-1)},
        {&h.audio, DROPZONE, {}, 0},
        {&h.audio, BUTTON, {}, 0},
        {&h.image, BACKGROUND, {32852, 32853, 32855}, 32855},
        {&h.image, DROPZONE, {32857}, 32857},
        {&h.layered, BACKGROUND, {33983, 33984, 33985, 33986, 33987}, 33985},
        {&h.layered, BUTTON, {34025, 34028}, 34028},
        {&h.video, BACKGROUND, {32867, 32868, 32870, 32871, 33989, 33990}, 33990},
        {&h.video, DROPZONE, {32857}, 32857},
        {&h.video, BUTTON, {32873, 32874, 32876}, 32874},
        {&h.menuStyle, BACKGROUND, {32863}, 32863},
        {&h.menuStyle, BUTTON, {}, 0},
        {&h.zoneStyle, BACKGROUND, {32859, 32860}, 32860},
        {&h.zoneStyle, DROPZONE, {32862}, 32862},
        {&h.zoneStyle, BUTTON, {32861}, 32861},
        {&h.buttonStyle, BACKGROUND, {32859}, 32859},
        {&h.buttonStyle, DROPZONE, {}, 0},
        {&h.buttonStyle, BUTTON, {32861}, 32861},
        {&h.widget, BACKGROUND, {}, 0},
        {&h.widget, DROPZONE, {34044}, UINT(-1)},
        {&h.widget, BUTTON, {32906}, UINT(-1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(typeid(*row.handler).name()) + " part " + std::to_string(row.part));
        CMenu* shown = row.part == BACKGROUND ? row.handler->GetMenuOnMenu(&canvas, menu)
                       : row.part == DROPZONE ? row.handler->GetMenuOnDropZone(&canvas, &zone)
                                              : row.handler->GetMenuOnButton(&canvas, &button);
        if (row.items.empty()) {
            EXPECT_EQ(shown, nullptr);
            continue;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(droptest::Items(shown), row.items);
        if (row.byDefault) {
            EXPECT_EQ(shown->GetDefaultItem(0), row.byDefault);
        }
    }
    // Asking again gives a fresh menu; the old one is gone with the request.
    CMenu* first = h.image.GetMenuOnMenu(&canvas, menu);
    first->DeleteMenu(32852, MF_BYCOMMAND);
    EXPECT_EQ(droptest::Items(h.image.GetMenuOnMenu(&canvas, menu)).size(), 3u);
}

}  // namespace
