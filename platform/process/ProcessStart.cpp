#include "platform/process/ProcessStart.h"

#include "platform/mfc/CStringQt.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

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
