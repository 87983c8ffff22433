// Reads an object graph from arbitrary bytes through CArchive. Only the archive's own
// exceptions may come out; no crash, no leak, no read of freed memory.
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CObList.h"
#include "platform/mfc/CObject.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace {

// Every live node, so one pass can free whatever a partial read left behind; nodes never own
// each other because a damaged graph may share or cycle references.
std::set<CObject*>& LiveNodes()
{
    static std::set<CObject*> nodes;
    return nodes;
}

class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    CFuzzNode() { LiveNodes().insert(this); }
    ~CFuzzNode() override { LiveNodes().erase(this); }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            return;
        ar >> m_name >> m_value >> m_left >> m_right;
        m_words.Serialize(ar);
        m_map.Serialize(ar);
    }
    CString m_name;
    int m_value = 0;
    CObject* m_left = nullptr;
    CObject* m_right = nullptr;
    CDWordArray m_words;
    CMapStringToString m_map;
};

class CFuzzList : public CObject {
    DECLARE_SERIAL(CFuzzList)
public:
    CFuzzList() { LiveNodes().insert(this); }
    ~CFuzzList() override { LiveNodes().erase(this); }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsLoading())
            m_items.Serialize(ar);
    }
    // Holds references only; the live-node set frees the elements.
    CObList m_items;
};

IMPLEMENT_SERIAL(CFuzzNode, CObject, 1)
IMPLEMENT_SERIAL(CFuzzList, CObject, 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemFile file(const_cast<BYTE*>(data), UINT(size));
    try {
        CArchive ar(&file, CArchive::load);
        CObject* root = nullptr;
        ar >> root;
        CString tail;
        ar >> tail;
    } catch (CArchiveException&) {
    } catch (CFileException&) {
    } catch (CMemoryException&) {
    } catch (CInvalidArgException&) {
    }
    while (!LiveNodes().empty()) {
        CObject* node = *LiveNodes().begin();
        if (auto* list = dynamic_cast<CFuzzList*>(node))
            list->m_items.RemoveAll();
        delete node;
    }
    return 0;
}
