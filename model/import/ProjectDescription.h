#pragma once
// Opening an XML project description: the file is read whole into description nodes
// first, and only a description that read whole is built into the project.

#include "platform/mfc/WinTypes.h"

class CDvdProject;
class CStringList;

/// Loads path as a description into project (CXmlFile in read mode, CXmlDvdNode::Exchange,
/// then CDvdProject::CreateFromDescription). False when the file is not XML or not a
/// description; the project is not touched then. `leftOut` (may be null) receives a line
/// for each file the description names that is left out, missing or damaged.
bool LoadProjectDescription(CDvdProject& project, LPCTSTR path, CStringList* leftOut = nullptr);
