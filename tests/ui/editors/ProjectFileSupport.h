#pragma once
// The project file as the editor sessions write it (whole, under a
// temporary name, then renamed) and as their model-only readers read it.

#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <QFile>
#include <QString>

namespace session {

inline CString PathText(const QString& path)
{
    return CString(path.toStdU16String().c_str());
}

/// False when the file cannot be made; a failed write throws.
inline bool SaveProject(CDvdProject& project, const QString& path)
{
    const QString temporary = path + QStringLiteral(".tmp");
    {
        CFile file;
        if (!file.Open(PathText(temporary), CFile::modeCreate | CFile::modeWrite))
            return false;
        CArchive archive(&file, CArchive::store);
        SerializeProjectFile(archive, project);
        archive.Close();
        file.Close();
    }
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

/// False when the file cannot be opened or read whole.
inline bool ReadProject(CDvdProject& project, const QString& path)
{
    CFile file;
    if (!file.Open(PathText(path), CFile::modeRead))
        return false;
    try {
        CArchive archive(&file, CArchive::load);
        SerializeProjectFile(archive, project);
    } catch (CException& e) {
        e.Delete();
        return false;
    }
    return true;
}

}  // namespace session
