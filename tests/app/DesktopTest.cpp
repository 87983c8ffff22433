#include "AppTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace {

// Runs a desktop tool with the test's data folder; its output, or nothing
// when the tool is missing.
std::optional<QString> RunTool(const QString& tool, const QStringList& arguments, int* exitCode = nullptr)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll()).trimmed();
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

    int code = -1;
    const std::optional<QString> validate = RunTool("desktop-file-validate", {entry}, &code);
    if (!validate)
        GTEST_SKIP() << "desktop-file-utils missing";
    EXPECT_EQ(code, 0) << validate->toStdString();
    EXPECT_TRUE(validate->isEmpty()) << validate->toStdString();

    RunTool("update-mime-database", {data + "/mime"}, &code);
    EXPECT_EQ(code, 0);
    const QString project = m_programFolder.path() + "/x.tqp";
    QFile touch(project);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    const std::optional<QString> type = RunTool("xdg-mime", {"query", "filetype", project}, &code);
    if (!type)
        GTEST_SKIP() << "xdg-utils missing";
    EXPECT_EQ(*type, QString("application/x-thornquaile-project"));
}
