#include "AppTestSupport.h"

#include "platform/mfc/CStringQt.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/ModalLoop.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#include <cstring>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A later start's hand-over, made from a thread while this thread serves the
// socket as the running copy does.
int HandOver(const CString& command)
{
    auto answer = std::async(std::launch::async, [command] {
        return AfxHandOverToRunningInstanceEx(CWinApp::ShellOpenServerName(), command);
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QApplication::processEvents();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return answer.get();
}

CString ToPath(const QString& path)
{
    return FromQString(path);
}

class HandOverFixture : public AppFixture {
protected:
    QString SaveProject(const QString& name)
    {
        const QString path = m_programFolder.path() + "/" + name;
        CModalResponder::Get().Clear();
        EXPECT_TRUE(Doc()->DoSave(ToPath(path)));
        return path;
    }
};

}  // namespace

TEST_F(HandOverFixture, APathOfAnyShapeReachesTheRunningCopyWhichOpensIt)
{
    ASSERT_TRUE(Start());
    const QString names[] = {"y.tqp", "with \"quotes\".tqp", "[brackets](open).tqp", "blanks  in name.tqp",
                             "line\nbreak.tqp", "back\\slash.tqp"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = SaveProject(name);
        m_app->OnFileNew();
        ASSERT_TRUE(Doc()->GetPathName().IsEmpty());
        EXPECT_EQ(HandOver(MakeShellOpenCommand(ToPath(path))), 1);
        EXPECT_EQ(Doc()->GetPathName(), ToPath(path));
    }
}

TEST_F(HandOverFixture, WithTheFrameDisabledTheDocumentWaitsAndOpensAtTheFirstPauseAfter)
{
    ASSERT_TRUE(Start());
    const QString path = SaveProject("y.tqp");
    m_app->OnFileNew();
    Frame()->EnableWindow(FALSE);
    EXPECT_EQ(HandOver(MakeShellOpenCommand(ToPath(path))), 1);
    m_app->OnIdle(0);
    EXPECT_TRUE(Doc()->GetPathName().IsEmpty()) << "opened while the frame was disabled";
    Frame()->EnableWindow(TRUE);
    m_app->OnIdle(0);
    EXPECT_EQ(Doc()->GetPathName(), ToPath(path));
    EXPECT_TRUE(m_app->GetWaitingHandedDocuments().empty());
}

// A file dialog leaves the frame enabled; its loop still keeps the project:
// documents handed over inside it, or whose open was posted before it began,
// wait, and open one a pause in the order they came once the loop is over.
TEST_F(HandOverFixture, InsideAModalLoopDocumentsWaitAndOpenInTheOrderTheyCame)
{
    ASSERT_TRUE(Start());
    const QString first = SaveProject("y.tqp");
    const QString second = SaveProject("z.tqp");
    m_app->OnFileNew();
    // Taken before the loop began: its open is queued and comes inside it.
    ASSERT_TRUE(Frame()->OnDdeExecute(MakeShellOpenCommand(ToPath(first))));
    {
        const CModalLoop loop;
        ASSERT_TRUE(Frame()->IsWindowEnabled());
        PumpPendingMessages();
        EXPECT_EQ(HandOver(MakeShellOpenCommand(ToPath(second))), 1);
        m_app->OnIdle(0);
    }
    PumpPendingMessages();
    EXPECT_TRUE(Doc()->GetPathName().IsEmpty()) << "opened inside the loop";
    ASSERT_EQ(m_app->GetWaitingHandedDocuments().size(), 2U);
    EXPECT_TRUE(m_app->OnIdle(0)) << "the second document waits for another round";
    EXPECT_EQ(Doc()->GetPathName(), ToPath(first));
    // What the open posted is served before the next document opens.
    EXPECT_TRUE(m_app->OnIdle(1));
    EXPECT_EQ(Doc()->GetPathName(), ToPath(first)) << "opened with messages waiting";
    PumpPendingMessages();
    m_app->OnIdle(1);
    EXPECT_EQ(Doc()->GetPathName(), ToPath(second));
    EXPECT_TRUE(m_app->GetWaitingHandedDocuments().empty());
    // Nothing waits: a command opens at once again.
    EXPECT_EQ(HandOver(MakeShellOpenCommand(ToPath(first))), 1);
    EXPECT_EQ(Doc()->GetPathName(), ToPath(first));
}

TEST_F(HandOverFixture, ACommandOf520UnitsIsRefusedAndOneOf519Taken)
{
    ASSERT_TRUE(Start());
    // "[open(\"" + path + "\")]" is 10 units longer than the path; a file
    // name is at most 255 bytes, so the path takes its length from folders.
    QString folder = m_programFolder.path() + "/";
    while (folder.size() < 300)
        folder += QString(100, QLatin1Char('d')) + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    const int fill = 519 - 10 - int(folder.size()) - 4;
    ASSERT_GT(fill, 0);
    const QString name = QString(fill, QLatin1Char('n')) + ".tqp";
    const QString path = folder + name;
    CModalResponder::Get().Clear();
    ASSERT_TRUE(Doc()->DoSave(ToPath(path)));
    m_app->OnFileNew();
    const CString taken = MakeShellOpenCommand(ToPath(path));
    ASSERT_EQ(taken.GetLength(), 519);
    EXPECT_EQ(HandOver(taken), 1);
    EXPECT_EQ(Doc()->GetPathName(), ToPath(path));
    const CString refused = MakeShellOpenCommand(ToPath(folder + "n" + name));
    ASSERT_EQ(refused.GetLength(), 520);
    EXPECT_EQ(HandOver(refused), 0);
    EXPECT_EQ(Doc()->GetPathName(), ToPath(path));
}

TEST_F(HandOverFixture, ASocketLeftByAKilledCopyIsTakenOver)
{
    // A socket file nobody listens on, as a killed copy leaves it.
    const QString name = ToQString(CWinApp::ShellOpenServerName());
    QLocalServer::removeServer(name);
    const QString file = QDir::isAbsolutePath(name) ? name : QDir::tempPath() + "/" + name;
    // The test home's runtime folder holds it, so parallel runs never share one.
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR"))) << file.toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(file);
    ASSERT_LT(std::size_t(bytes.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(file));

    ASSERT_TRUE(Start());
    const QString path = SaveProject("after-crash.tqp");
    m_app->OnFileNew();
    EXPECT_EQ(HandOver(MakeShellOpenCommand(ToPath(path))), 1);
    EXPECT_EQ(Doc()->GetPathName(), ToPath(path));
}

TEST(ShellOpenCommandTest, EscapesTravelBothWays)
{
    const CString paths[] = {u"/a/b.tqp", u"/q\"uote.tqp", u"/line\nbreak\r.tqp", u"/back\\slash.tqp", u"/[x](y).tqp"};
    for (const CString& path : paths) {
        CString back;
        ASSERT_TRUE(ParseShellOpenCommand(MakeShellOpenCommand(path), &back));
        EXPECT_EQ(back, path);
    }
    for (const char16_t* bad : {u"[open(\"a\"b\")]", u"[open(\"a\nb\")]", u"[open(\"a\\\")]", u"[open(\"a\\x\")]",
                                u"[open(\"\")]", u"[print(\"a\")]"}) {
        EXPECT_FALSE(ParseShellOpenCommand(bad, nullptr)) << ToQString(bad).toStdString();
    }
}
