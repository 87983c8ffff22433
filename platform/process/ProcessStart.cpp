#include "platform/process/ProcessStart.h"

#include "platform/mfc/CStringQt.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The file as the user named it: a path (relative ones against the working folder, as
// the started program would see them) or a bare name looked up on PATH.
QString ResolveProgram(const QString& file, const QString& folder, bool& executable)
{
    executable = false;
    if (!file.contains(u'/')) {
        const QString onPath = QStandardPaths::findExecutable(file);
        if (!onPath.isEmpty()) {
            executable = true;
            return onPath;
        }
    }
    QFileInfo info(file);
    if (info.isRelative() && !folder.isEmpty())
        info = QFileInfo(folder + u'/' + file);
    if (!info.exists())
        return {};
    executable = info.isFile() && info.isExecutable();
    return info.absoluteFilePath();
}

} // namespace

bool ShellExecuteW(LPCTSTR file, const std::vector<CString>& arguments, LPCTSTR directory)
{
    const QString name = file != nullptr ? ToQString(CString(file)) : QString();
    const QString folder = directory != nullptr ? ToQString(CString(directory)) : QString();
    if (name.isEmpty())
        return false;
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return false;

    bool executable = false;
    const QString program = ResolveProgram(name, folder, executable);
    if (program.isEmpty())
        return false;

    QStringList words;
    QString started = program;
    if (executable) {
        for (const CString& argument : arguments)
            words << ToQString(argument);
    } else {
        // A document or folder: the desktop's opener shows it with its own program.
        started = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (started.isEmpty())
            return false;
        words << program;
    }
    return QProcess::startDetached(started, words, folder);
}

int RunProgramsInOrder(std::vector<ProgramCall> calls)
{
    // Each call as the words of an argument vector; the program by its full path.
    std::vector<std::vector<QByteArray>> runs;
    for (const ProgramCall& call : calls) {
        if (call.empty())
            continue;
        const QString program = QStandardPaths::findExecutable(ToQString(call.front()));
        if (program.isEmpty())
            continue;
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (std::size_t i = 1; i < call.size(); ++i)
            words.push_back(QFile::encodeName(ToQString(call[i])));
        runs.push_back(std::move(words));
    }
    const int count = int(runs.size());
    if (count == 0)
        return 0;
    // posix_spawn rather than QProcess: the waiting thread owns no Qt object,
    // and each child is reaped here instead of staying a zombie.
    std::thread([runs = std::move(runs)]() mutable {
        for (std::vector<QByteArray>& words : runs) {
            std::vector<char*> argv;
            for (QByteArray& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            pid_t child = -1;
            if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
                continue;
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }).detach();
    return count;
}
