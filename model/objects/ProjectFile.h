#pragma once
// A whole project file in one call: the file header (magic and version), the
// asset manager's folder-alias tables, then the project's graph. Tests, the
// fuzzer and the document read and write files through these.

class CArchive;
class CDvdProject;

/// Writes the whole file from project, or reads it into project (which
/// resets first); a damaged file throws the class library's exceptions and
/// leaves project empty.
void SerializeProjectFile(CArchive& ar, CDvdProject& project);

/// Reads a whole file into a fresh project and exchanges it with project
/// only when all of it was read. A damaged file throws and leaves project
/// and the folder aliases as they were.
void LoadProjectFile(CArchive& ar, CDvdProject& project);
