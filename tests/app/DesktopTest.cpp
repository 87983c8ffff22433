#include "AppTestSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs a desktop tool with the test's data folder; its output (standard
// output and errors together), or nothing when the tool is missing. Started
// with posix_spawn, not QProcess: once QProcess has started a child, the
// thread checker loses the main thread's locks, and every later test in this
// program would report races that are not there.
std::optional<QString> RunTool(const QString& tool, const QStringList& arguments, int* exitCode = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    if (exitCode)
        *exitCode = -1;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    if (spawned != 0)
        return QString::fromLocal8Bit(std::strerror(spawned));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (exitCode && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    return QString::fromUtf8(output).trimmed();
}

}  // namespace

TEST_F(AppFixture, TheDesktopEntryIsValidAndTheFileTypeIsKnown)
{
    ASSERT_TRUE(Start());
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    const QString entry = data + "/applications/" + base + ".desktop";
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The program's path has no blank here, so it stands unquoted.
    EXPECT_TRUE(text.contains("Exec=" + QCoreApplication::applicationFilePath() + " %f")) << text.toStdString();
    // Menus show the entry with its icon (installed in the user's icon theme
    // under its size), a hint and a place among the categories.
    EXPECT_TRUE(text.contains("\nIcon=" + base + "\n")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(data + "/icons/hicolor/32x32/apps/" + base + ".png"));
    EXPECT_TRUE(text.contains("\nComment=Author DVD-Video discs")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nCategories=AudioVideo;")) << text.toStdString();

    int code = -1;
    const std::optional<QString> validate = RunTool("desktop-file-validate", {entry}, &code);
    if (!validate)
        GTEST_SKIP() << "desktop-file-utils missing";
    EXPECT_EQ(code, 0) << validate->toStdString();
    EXPECT_TRUE(validate->isEmpty()) << validate->toStdString();

    // The program brings the desktop's caches up to date itself, in the
    // background: the type and the program for it are known without any
    // step by hand.
    const QString caches[] = {data + "/mime/mime.cache", data + "/applications/mimeinfo.cache"};
    for (const QString& cache : caches) {
        for (int i = 0; i < 300 && !QFile::exists(cache); ++i)
            QThread::msleep(50);
        EXPECT_TRUE(QFile::exists(cache)) << cache.toStdString();
    }
    const QString project = m_programFolder.path() + "/x.tqp";
    QFile touch(project);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    const std::optional<QString> type = RunTool("xdg-mime", {"query", "filetype", project}, &code);
    if (!type)
        GTEST_SKIP() << "xdg-utils missing";
    EXPECT_EQ(*type, QString("application/x-thornquaile-project"));
}
