// The stream conversion tool: output names, refused inputs, the dat job to
// its end, OK twice, the checks before a start (an output that is the input
// is refused and nothing is emptied) and closing the dialog during a job.

#include "app/CDlgConvert.h"
#include "app/CVellocastApp.h"
#include "assets/core/CAssetManager.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "platform/win/CModalResponder.h"
#include "tests/fixtures/TestMedia.h"
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"

#include <QFile>
#include <QProcess>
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
    static bool Ffmpeg(const std::string& arguments, const char* output)
    {
        return fixtures::RunCommand(fixtures::FfmpegCommand(arguments, Path(output).toStdString()));
    }
    // Runs the visible page's job from OK to its end.
    static void RunJob(CDlgConvert& dialog, CConvertPage& page, const QString& output)
    {
        page.GetOutput().SetText(Text(output));
        Press(dialog, IDOK);
        page.WaitUntilIdle();
        CString caption;
        dialog.GetProgress().GetWindowText(caption);
        EXPECT_EQ(caption, CString(CResString(405)));
    }
    // The bytes of a WAVE file's "data" chunk.
    static QByteArray WaveData(const QString& path)
    {
        const QByteArray file = ReadAll(path);
        for (int at = 12; at + 8 <= file.size();) {
            const auto* size = reinterpret_cast<const unsigned char*>(file.constData() + at + 4);
            const int length = int(size[0] | size[1] << 8 | size[2] << 16 | unsigned(size[3]) << 24);
            if (file.mid(at, 4) == "data")
                return file.mid(at + 8, length);
            at += 8 + length + (length & 1);
        }
        return {};
    }
    static int FfprobeInt(const QString& path, const QString& entry, const QStringList& extra = {})
    {
        QProcess probe;
        probe.start("ffprobe", QStringList{"-v", "error", "-select_streams", "0", "-show_entries", entry, "-of",
                                           "default=nw=1:nk=1"}
                                   + extra + QStringList{path});
        probe.waitForFinished(60000);
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split('\n').value(0).toInt();
    }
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

TEST_F(ConvertTest, StreamsComeOutAsTheyWentIn)
{
    // A program stream with video, MPEG audio and AC-3, and the streams ffmpeg copies out of it.
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                       "-f lavfi -i sine=frequency=660:sample_rate=48000 -t 2 -map 0 -map 1 -map 2 -c:v mpeg2video "
                       "-c:a:0 mp2 -c:a:1 ac3 -f dvd",
                       "av.vob"));
    ASSERT_TRUE(Ffmpeg("-i " + Path("av.vob").toStdString() + " -map 0:a:0 -c copy -f mp2", "ref.mp2"));
    ASSERT_TRUE(Ffmpeg("-i " + Path("av.vob").toStdString() + " -map 0:a:1 -c copy -f ac3", "ref.ac3"));
    // Linear PCM of 16 and 24 bits from known WAVE files.
    for (const char* bits : {"16", "24"}) {
        const std::string wave = std::string("src") + bits + ".wav";
        ASSERT_TRUE(Ffmpeg(std::string("-f lavfi -i sine=frequency=300:sample_rate=48000:duration=2 -f lavfi -i "
                                       "sine=frequency=500:sample_rate=48000:duration=2 -filter_complex "
                                       "[0][1]amerge=inputs=2 -c:a pcm_s")
                               + bits + "le",
                           wave.c_str()));
        const std::string vob = std::string("lpcm") + bits + ".vob";
        if (std::string(bits) == "24") {
            // Our multiplexer puts linear PCM on a disc only as 16 bits at
            // 48 kHz; 24-bit streams come from other authoring programs.
            ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=352x288:rate=25 -i " + Path(wave.c_str()).toStdString()
                                   + " -t 2 -c:v mpeg2video -c:a pcm_dvd -f dvd",
                               vob.c_str()));
            continue;
        }
        ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -f mpeg2video", "v.m2v"));
        CMuxSession mux;
        mux.SetVideo(Path("v.m2v").toStdString().c_str(), false);
        mux.AddAudio(Path(wave.c_str()).toStdString().c_str(), CMuxSession::AUDIO_LPCM);
        ASSERT_EQ(mux.Run(Path(vob.c_str()).toStdString().c_str(), nullptr), VARNEL_OK) << VarnelGetLastMessage();
    }

    RunTool(1, [&](CDlgConvert& dialog) {
        CConvertPageDemux& page = dialog.GetDemuxPage();
        page.ChooseInput(Text(Path("av.vob")));
        ASSERT_EQ(page.GetCombo().GetCount(), 3);
        EXPECT_EQ(page.GetOutput().GetText(), Text(Path("av.mpv")));
        struct Row {
            int item;
            const char* output;
            const char* reference;
        };
        for (const Row& row : {Row{1, "out.mpa", "ref.mp2"}, Row{2, "out.ac3", "ref.ac3"}, Row{0, "out.mpv", nullptr}}) {
            SCOPED_TRACE(row.output);
            page.GetCombo().SetCurSel(row.item);
            RunJob(dialog, page, Path(row.output));
            if (row.reference) {
                EXPECT_EQ(ReadAll(Path(row.output)), ReadAll(Path(row.reference)));
            }
        }
        for (const char* bits : {"16", "24"}) {
            SCOPED_TRACE(bits);
            const QString vob = Path((std::string("lpcm") + bits + ".vob").c_str());
            page.ChooseInput(Text(vob));
            ASSERT_EQ(page.GetCombo().GetCount(), 2);
            page.GetCombo().SetCurSel(1);
            const QString wave = Path((std::string("out") + bits + ".wav").c_str());
            RunJob(dialog, page, wave);
            const QByteArray source = WaveData(Path((std::string("src") + bits + ".wav").c_str()));
            const QByteArray written = WaveData(wave);
            EXPECT_EQ(written.size(), source.size());
            EXPECT_TRUE(written == source);
            EXPECT_EQ(FfprobeInt(wave, "stream=bits_per_sample"), std::atoi(bits));
            EXPECT_EQ(FfprobeInt(wave, "stream=sample_rate"), 48000);
        }
        Press(dialog, IDCANCEL);
    });
    // The video keeps its pictures.
    EXPECT_EQ(FfprobeInt(Path("out.mpv"), "stream=nb_read_frames", {"-count_frames"}), 50);
}

TEST_F(ConvertTest, AudioBecomesDvdAudioAndAnInputThatNoLongerHoldsAudioIsRefused)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 -c:a pcm_s16le", "cd.wav"));
    RunTool(2, [&](CDlgConvert& dialog) {
        CConvertPageAudio& page = dialog.GetAudioPage();
        // PCM at 48 kHz: the output would be the input, so it is renamed.
        page.GetCombo().SetCurSel(1);
        page.ChooseInput(Text(Path("cd.wav")));
        EXPECT_EQ(page.GetOutput().GetText(), Text(Path("cd_DVD.wav")));
        RunJob(dialog, page, Path("cd_DVD.wav"));
        // MPEG audio.
        page.GetCombo().SetCurSel(0);
        RunJob(dialog, page, Path("cd.mpa"));

        // The file turns into something that is no audio before Convert: it
        // is taken again and refused as a choice of it would be, and no job
        // runs. Whether the program's cache still held the old file or not.
        for (const bool purged : {false, true}) {
            SCOPED_TRACE(purged ? "read again after the cache let it go" : "still held in the cache");
            WriteAll(Path("gone.wav"), ReadAll(Path("cd.wav")));
            page.ChooseInput(Text(Path("gone.wav")));
            ASSERT_EQ(page.GetInput().GetText(), Text(Path("gone.wav")));
            WriteAll(Path("gone.wav"), QByteArray("no longer a wave file"));
            if (purged)
                CAssetManager::Instance().Purge(false, true);
            CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
            page.GetOutput().SetText(Text(Path("gone.mpa")));
            Press(dialog, IDOK);
            EXPECT_FALSE(page.IsRunning());
            EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8(),
                      "This file holds no MPEG audio or PCM that can be converted.");
            EXPECT_FALSE(QFile::exists(Path("gone.mpa")));
        }
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(FfprobeInt(Path("cd_DVD.wav"), "stream=sample_rate"), 48000);
    EXPECT_EQ(WaveData(Path("cd_DVD.wav")).size(), 48000 * 4);
    EXPECT_EQ(FfprobeInt(Path("cd.mpa"), "stream=sample_rate"), 48000);
    // Whole frames of 1152 samples covering the second.
    const int samples = 1152 * FfprobeInt(Path("cd.mpa"), "stream=nb_read_packets", {"-count_packets"});
    EXPECT_GE(samples, 48000);
    EXPECT_LT(samples, 48000 + 2 * 1152);
}

// Sound the DVD audio page does not take is refused with what the file holds
// and what the page takes: WAVE files of 8-bit and floating-point samples and
// MPEG-2 audio load as no audio at all, yet they are sound. A file that is no
// sound keeps the general reason. The input stays empty each time.
TEST_F(ConvertTest, SoundThePageDoesNotTakeIsNamed)
{
    struct Row {
        const char* name;
        const char* file;
        const char* ffmpeg; // empty: the file is written as text
        std::string said;
    };
    const std::string takes = "this page converts linear PCM only of 16, 20 or 24 bits, and MPEG-1 audio of layers "
                              "I and II.";
    const Row rows[] = {
        {"8-bit PCM", "eight.wav", "-ac 1 -c:a pcm_u8", "This file holds 8-bit linear PCM at 48000 Hz; " + takes},
        {"floating point", "float.wav", "-ac 2 -c:a pcm_f32le",
         "This file holds 32-bit floating-point sound at 48000 Hz; " + takes},
        {"MPEG-2 audio", "half.mp2", "-ar 24000 -c:a mp2 -f mp2",
         "This file holds MPEG-2 audio at 24000 Hz; this page converts MPEG audio only as MPEG-1 of layers I and II, "
         "and linear PCM of 16, 20 or 24 bits."},
        {"no sound", "words.wav", "", "This file holds no MPEG audio or PCM that can be converted."},
        // A disc takes it as it is, but the converter takes one or two channels.
        {"six channels", "six.wav", "-ac 6 -c:a pcm_s16le",
         "This file holds 16-bit linear PCM of 6 channels at 48000 Hz; this page converts sound only of one or two "
         "channels."},
    };
    for (const Row& row : rows) {
        if (*row.ffmpeg)
            ASSERT_TRUE(Ffmpeg(std::string("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 ") + row.ffmpeg,
                               row.file))
                << row.name;
        else
            WriteAll(Path(row.file), QByteArray("RIFF and some words, no sound"));
    }
    RunTool(2, [&](CDlgConvert& dialog) {
        CConvertPageAudio& page = dialog.GetAudioPage();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
            page.ChooseInput(Text(Path(row.file)));
            EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8(), row.said);
            EXPECT_TRUE(page.GetInput().GetText().IsEmpty());
        }
        Press(dialog, IDCANCEL);
    });
}

// An input changed after it was chosen is read again when Convert is
// pressed, while the program still holds what it read of the old file: a
// stereo file written over by one of six channels is refused with the page's
// reason, no job runs, and choosing it again is refused too.
TEST_F(ConvertTest, AnInputChangedSinceItWasChosenIsTakenAgain)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:a pcm_s16le",
                       "two.wav"));
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 6 -c:a pcm_s16le",
                       "many.wav"));
    const std::string refused = "This file holds 16-bit linear PCM of 6 channels at 48000 Hz; this page converts "
                                "sound only of one or two channels.";
    RunTool(2, [&](CDlgConvert& dialog) {
        CConvertPageAudio& page = dialog.GetAudioPage();
        page.GetCombo().SetCurSel(0);
        WriteAll(Path("changing.wav"), ReadAll(Path("two.wav")));
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
        page.ChooseInput(Text(Path("changing.wav")));
        ASSERT_EQ(page.GetInput().GetText(), Text(Path("changing.wav")));
        WriteAll(Path("changing.wav"), ReadAll(Path("many.wav")));
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        page.GetOutput().SetText(Text(Path("changing.mpa")));
        Press(dialog, IDOK);
        EXPECT_FALSE(page.IsRunning());
        page.WaitUntilIdle();
        EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8(), refused);

        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        page.ChooseInput(Text(Path("changing.wav")));
        EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8(), refused);
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(QFile::exists(Path("changing.mpa")));
}

// A job that fails says in words what could not be done, never a code's
// name: the input is cut short while the job reads it (held at its next
// report meanwhile, so it cannot end first), which leaves no output. And every code a job can end with reads as words,
// with or without a text of its own.
TEST_F(ConvertTest, AFailedConversionSaysWhyInWords)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=30 -ac 2 -c:a pcm_s16le",
                       "cut.wav"));
    RunTool(2, [&](CDlgConvert& dialog) {
        CConvertPageAudio& page = dialog.GetAudioPage();
        page.GetCombo().SetCurSel(0);
        page.ChooseInput(Text(Path("cut.wav")));
        ASSERT_EQ(page.GetInput().GetText(), Text(Path("cut.wav")));
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
        page.GetOutput().SetText(Text(Path("cut.mpa")));
        Press(dialog, IDOK);
        page.Suspend(TRUE);
        ASSERT_TRUE(page.IsRunning());
        ASSERT_TRUE(QFile::resize(Path("cut.wav"), 1000));
        page.Suspend(FALSE);
        page.WaitUntilIdle();
        CString caption;
        dialog.GetProgress().GetWindowText(caption);
        EXPECT_EQ(caption, CString(CResString(398)));
        EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text.ToUtf8(),
                  Path("cut.wav").toStdString() +
                      " could not be converted:\r\nThe input file was changed or replaced while it was being "
                      "converted: convert it again.");
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(QFile::exists(Path("cut.mpa")));

    for (int code = 1; code < 1000; ++code) {
        CString name;
        DvdErrGetName(code, name);
        const CString said = ConversionFailureText(u"in.wav", code);
        EXPECT_EQ(said.Find(name), -1) << code;
        EXPECT_EQ(said.Find(u"_"), -1) << code << ": " << said.ToUtf8();
        EXPECT_EQ(said.Find(u"in.wav could not be converted:\r\n"), 0) << code;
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
        // The bar stands where the hidden Apply button would, at most 200
        // pixels wide and 20 pixels left of OK, as high as the buttons.
        CRect bar, ok;
        dialog.GetProgress().GetWindowRect(&bar);
        dialog.GetOkButton().GetWindowRect(&ok);
        dialog.ScreenToClient(&bar);
        dialog.ScreenToClient(&ok);
        EXPECT_FALSE(dialog.GetApplyButton().IsWindowVisible());
        EXPECT_TRUE(dialog.GetProgress().IsWindowVisible());
        EXPECT_EQ(bar.left, 8);
        EXPECT_EQ(bar.Width(), std::min(CDlgConvert::kProgressMaxWidth, int(ok.left) - CDlgConvert::kProgressGap - 8));
        EXPECT_EQ(bar.top, ok.top);
        EXPECT_EQ(bar.Height(), ok.Height());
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
        // and the output it was given (to be replaced after Yes) stays as it
        // was, with no working file beside it.
        WriteAll(Path("old.mpg"), QByteArray(3 * kUserSize + 7, 'x'));
        page.GetOutput().SetText(Text(Path("old.mpg")));
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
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
    EXPECT_EQ(ReadAll(Path("old.mpg")), QByteArray(3 * kUserSize + 7, 'x'));
    EXPECT_FALSE(QFile::exists(Path("old.mpg.part")));
    EXPECT_FALSE(QFile::exists(Path("disc.mpg.part")));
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
            CString isInput;
            isInput.Format(CResString(429), static_cast<LPCTSTR>(Text(Path(row.output))));
            EXPECT_EQ(CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox).text, isInput);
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

TEST_F(ConvertTest, AnExistingOutputIsReplacedOnlyAfterYes)
{
    QByteArray inner;
    WriteAll(Path("in.dat"), MakeCdxa(6, inner));
    const QByteArray mine(5000, 'm');
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        WriteAll(Path("mine.mpg"), mine);
        RunTool(0, [&](CDlgConvert& dialog) {
            CConvertPageDat& page = dialog.GetDatPage();
            page.GetInput().SetText(Text(Path("in.dat")));
            page.GetOutput().SetText(Text(Path("mine.mpg")));
            CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, answer);
            Press(dialog, IDOK);
            page.WaitUntilIdle();
            EXPECT_EQ(dialog.GetJobState(), CDlgConvert::STATE_IDLE);
            Press(dialog, IDCANCEL);
        });
        // The Browse dialog's question, under its title, No the default.
        const CModalResponder::Seen asked = CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
        CString question;
        question.Format(CResString(130), static_cast<LPCTSTR>(Text(Path("mine.mpg"))));
        EXPECT_EQ(asked.text, question);
        EXPECT_EQ(asked.caption, CString(CResString(430)));
        EXPECT_EQ(asked.type & (MB_YESNO | MB_DEFBUTTON2), UINT(MB_YESNO | MB_DEFBUTTON2));
        EXPECT_EQ(ReadAll(Path("mine.mpg")), answer == IDYES ? inner : mine);
    }
}

TEST_F(ConvertTest, ClosingDuringAJobStopsItFirst)
{
    QByteArray inner;
    WriteAll(Path("long.dat"), MakeCdxa(600, inner));
    for (UINT close : {UINT(WM_CLOSE), UINT(IDCANCEL)}) {
        SCOPED_TRACE(close);
        QFile::remove(Path("long.mpg"));  // no question before it is replaced
        RunTool(0, [&](CDlgConvert& dialog) {
            CConvertPageDat& page = dialog.GetDatPage();
            page.GetInput().SetText(Text(Path("long.dat")));
            page.GetOutput().SetText(Text(Path("long.mpg")));
            Press(dialog, IDOK);
            // The job's positions do not wait for the dialog: held at its next
            // report, it is still running whatever the dialog does meanwhile.
            page.Suspend(TRUE);
            ASSERT_TRUE(page.IsRunning());
            // The close box, or Escape (Cancel, though its button is disabled).
            if (close == WM_CLOSE)
                dialog.SendMessage(WM_CLOSE, 0, 0);
            else
                Press(dialog, IDCANCEL);
            EXPECT_FALSE(page.IsRunning());
        });
        // Stopped before its end: no file under the output's name, and no
        // working file left beside it.
        EXPECT_FALSE(QFile::exists(Path("long.mpg")));
        EXPECT_FALSE(QFile::exists(Path("long.mpg.part")));
    }
}

}  // namespace
