// The stream conversion tool: output names, refused inputs, the dat job to
// its end, OK twice, the checks before a start (an output that is the input
// is refused and nothing is emptied) and closing the dialog during a job.

#include "app/CDlgConvert.h"
#include "app/CVellocastApp.h"
#include "core/text/CResString.h"
#include "platform/win/CModalResponder.h"
#include "tests/fixtures/TestMedia.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSectorSize = 2352;
constexpr int kUserOffset = 24;
constexpr int kUserSize = 2324;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void PutLE32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A video-CD file: RIFF "CDXA" with a format chunk, then sectors whose user
// data is empty for the first two and the last one. `inner` receives the
// user data of the sectors between them, which is what the tool must write.
QByteArray MakeCdxa(int sectors, QByteArray& inner)
{
    QByteArray data;
    for (int s = 0; s < sectors; ++s) {
        QByteArray sector(kSectorSize, '\0');
        if (s >= 2 && s < sectors - 1) {
            for (int i = 0; i < kUserSize; ++i)
                sector[kUserOffset + i] = char((s * 31 + i) % 251 + 1);
            inner.append(sector.mid(kUserOffset, kUserSize));
        }
        data.append(sector);
    }
    QByteArray file("RIFF");
    PutLE32(file, quint32(4 + 8 + 16 + 8 + data.size()));
    file.append("CDXA");
    file.append("fmt ");
    PutLE32(file, 16);
    file.append(QByteArray(16, '\0'));
    file.append("data");
    PutLE32(file, quint32(data.size()));
    file.append(data);
    return file;
}

class ConvertTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PrepareApplicationServices();
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        s_songReady = fixtures::RunCommand(fixtures::FfmpegCommand("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a mp2 "
                                               "-b:a 128k -f mp2",
                                               Path("song.mpa").toStdString()));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { CModalResponder::Get().Clear(); }
    void TearDown() override { EXPECT_EQ(CModalResponder::Get().Clear(), 0u); }

    static QString Path(const char* name) { return s_dir->filePath(QString::fromUtf8(name)); }
    static CString Text(const QString& path) { return CString(reinterpret_cast<const char16_t*>(path.utf16())); }

    // Runs the tool on its page `page`; drive does what the user does.
    static void RunTool(int page, const std::function<void(CDlgConvert&)>& drive)
    {
        CDlgConvert dialog(nullptr);
        dialog.SetStartPage(page);
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog,
                                          [&](CWnd* d) { drive(*static_cast<CDlgConvert*>(d)); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(dialog.GetDatPage().IsRunning());
    }
    static void Press(CWnd& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0); }

    static QTemporaryDir* s_dir;
    static bool s_songReady;
};

QTemporaryDir* ConvertTest::s_dir = nullptr;
bool ConvertTest::s_songReady = false;

TEST_F(ConvertTest, AudioOutputNameAvoidsTheInput)
{
    ASSERT_TRUE(s_songReady);
    struct Row {
        const char* name;
        int item;
        const char* output;
    };
    const Row rows[] = {{"MPEG audio", 0, "song_DVD.mpa"}, {"PCM 48 kHz", 1, "song.wav"}, {"PCM 96 kHz", 2, "song.wav"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunTool(2, [&](CDlgConvert& dialog) {
            CConvertPageAudio& page = dialog.GetAudioPage();
            page.GetCombo().SetCurSel(row.item);
            page.ChooseInput(Text(Path("song.mpa")));
            EXPECT_EQ(page.GetInput().GetText(), Text(Path("song.mpa")));
            EXPECT_EQ(page.GetOutput().GetText(), Text(Path(row.output)));
            Press(dialog, IDCANCEL);
        });
    }
}

TEST_F(ConvertTest, AFileWithoutStreamsIsRefused)
{
    WriteAll(Path("junk.mpg"), QByteArray("not a program stream at all"));
    RunTool(1, [&](CDlgConvert& dialog) {
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        dialog.GetDemuxPage().ChooseInput(Text(Path("junk.mpg")));
        EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CString(CResString(443)));
        EXPECT_TRUE(dialog.GetDemuxPage().GetInput().GetText().IsEmpty());
        Press(dialog, IDCANCEL);
    });
}

TEST_F(ConvertTest, VideoCdFileGivesTheMpegInsideAndOkTwiceCancels)
{
    QByteArray inner;
    WriteAll(Path("disc.dat"), MakeCdxa(40, inner));
    RunTool(0, [&](CDlgConvert& dialog) {
        CConvertPageDat& page = dialog.GetDatPage();
        page.GetInput().SetText(Text(Path("disc.dat")));
        page.GetOutput().SetText(Text(Path("disc.mpg")));
        Press(dialog, IDOK);
        EXPECT_EQ(dialog.GetJobState(), CDlgConvert::STATE_RUNNING);
        EXPECT_FALSE(dialog.GetCancelButton().IsWindowEnabled());
        EXPECT_FALSE(dialog.GetTabContainer().IsWindowEnabled());
        page.WaitUntilIdle();
        EXPECT_EQ(dialog.GetJobState(), CDlgConvert::STATE_IDLE);
        CString caption;
        dialog.GetProgress().GetWindowText(caption);
        EXPECT_EQ(caption, CString(CResString(405)));
        EXPECT_TRUE(dialog.GetCancelButton().IsWindowEnabled());

        // OK again while the job waits on its first report: it ends cancelled,
        // and the output it was given was emptied first.
        WriteAll(Path("old.mpg"), QByteArray(3 * kUserSize + 7, 'x'));
        page.GetOutput().SetText(Text(Path("old.mpg")));
        Press(dialog, IDOK);
        Press(dialog, IDOK);
        EXPECT_EQ(dialog.GetJobState(), CDlgConvert::STATE_STOPPING);
        page.WaitUntilIdle();
        dialog.GetProgress().GetWindowText(caption);
        EXPECT_EQ(caption, CString(CResString(436)));
        EXPECT_EQ(dialog.GetJobState(), CDlgConvert::STATE_IDLE);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(ReadAll(Path("disc.mpg")), inner);
    const QByteArray old = ReadAll(Path("old.mpg"));
    EXPECT_FALSE(old.startsWith(QByteArray(16, 'x')));
    EXPECT_LT(old.size(), 3 * kUserSize);
}

TEST_F(ConvertTest, AnOutputThatIsTheInputIsRefusedAndNothingIsEmptied)
{
    QByteArray inner;
    const QByteArray source = MakeCdxa(5, inner);
    WriteAll(Path("keep.dat"), source);
    ASSERT_EQ(::link(Path("keep.dat").toUtf8().constData(), Path("hard.dat").toUtf8().constData()), 0);
    ASSERT_TRUE(QFile::link(Path("keep.dat"), Path("soft.dat")));
    struct Row {
        const char* name;
        const char* output;
    };
    const Row rows[] = {{"same name", "keep.dat"}, {"hard link", "hard.dat"}, {"symbolic link", "soft.dat"}};
    RunTool(0, [&](CDlgConvert& dialog) {
        CConvertPageDat& page = dialog.GetDatPage();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            page.GetInput().SetText(Text(Path("keep.dat")));
            page.GetOutput().SetText(Text(Path(row.output)));
            CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
            Press(dialog, IDOK);
            EXPECT_EQ(dialog.GetJobState(), CDlgConvert::STATE_IDLE);
            EXPECT_TRUE(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.Find(Text(Path(row.output)))
                        >= 0);
            EXPECT_EQ(ReadAll(Path("keep.dat")), source);
        }
        // An empty field is reported before anything is opened.
        page.GetOutput().SetText(u"");
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        EXPECT_FALSE(page.Prepare());
        EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, CString(CResString(433)));
        Press(dialog, IDCANCEL);
    });
}

TEST_F(ConvertTest, ClosingDuringAJobStopsItFirst)
{
    QByteArray inner;
    WriteAll(Path("long.dat"), MakeCdxa(60, inner));
    for (UINT close : {UINT(WM_CLOSE), UINT(IDCANCEL)}) {
        SCOPED_TRACE(close);
        RunTool(0, [&](CDlgConvert& dialog) {
            CConvertPageDat& page = dialog.GetDatPage();
            page.GetInput().SetText(Text(Path("long.dat")));
            page.GetOutput().SetText(Text(Path("long.mpg")));
            Press(dialog, IDOK);
            ASSERT_TRUE(page.IsRunning());
            // The close box, or Escape (Cancel, though its button is disabled).
            if (close == WM_CLOSE)
                dialog.SendMessage(WM_CLOSE, 0, 0);
            else
                Press(dialog, IDCANCEL);
            EXPECT_FALSE(page.IsRunning());
        });
    }
}

}  // namespace
