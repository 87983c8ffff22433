#pragma once
// The user tools. The application keeps one persistent list for the whole run
// (CGlobal::GetToolList): read from "tools.cfg" in the data folder when made, written
// back when deleted. Other lists (a preferences page's rows) are not persistent.

#include "platform/mfc/CObList.h"

class CArchive;
class CTool;

class CToolList : public CObList {
public:
    /// An empty list; a persistent one reads the tools file at once. A missing or
    /// damaged file leaves the tools read before the damage and reports nothing.
    explicit CToolList(bool persistent = false);
    /// A persistent list writes the tools file first; then every tool is deleted.
    ~CToolList() override;
    CToolList(const CToolList&) = delete;
    CToolList& operator=(const CToolList&) = delete;

    /// Deletes every own tool, then appends a copy of each of other's, in order.
    void Assign(const CToolList& other);
    /// Deletes every tool and empties the list.
    void RemoveAll();

    CTool* GetNextTool(POSITION& position) const;

    /// The list's archive form: the count, then each tool as an object of class "CTool".
    /// Reading accepts nothing but tools: another class, an empty reference or a tool
    /// named twice raises the archive exception, keeping the tools read before it.
    void Serialize(CArchive& ar) override;

    bool IsPersistent() const { return m_persistent; }

    /// The application's list (made on the first call, persistent).
    static CToolList* GetApplicationList();
    /// Hands CGlobal the factory of the application's list; called at start-up.
    static void RegisterApplicationList();

private:
    void ReadFile();
    void WriteFile() const;

    bool m_persistent = false;
};
