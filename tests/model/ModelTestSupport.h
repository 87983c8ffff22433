#pragma once
// Helpers of the model tests: archive bytes in memory, a setting restored
// after a test, a bound project, and two small serializable classes that
// count their live instances (a jump target and an owner of a list).

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

/// Everything write puts into a storing archive.
Bytes StoreBytes(const std::function<void(CArchive&)>& write);
/// Runs read on a loading archive over the bytes.
void LoadBytes(const Bytes& bytes, const std::function<void(CArchive&)>& read);
/// Little-endian appenders for hand-made records.
void PutWord(Bytes& b, std::uint16_t v);
void PutDword(Bytes& b, std::uint32_t v);

/// Restores a setting's stored text when the test ends.
class SettingGuard {
public:
    explicit SettingGuard(int id) : m_id(id), m_text(CGlobal::Instance().GetSetting(id)) {}
    ~SettingGuard() { CGlobal::Instance().SetSetting(m_id, m_text); }
    SettingGuard(const SettingGuard&) = delete;
    SettingGuard& operator=(const SettingGuard&) = delete;

private:
    int m_id;
    CString m_text;
};

/// A project bound to the application state while it lives.
class BoundProject : public CGlobalProject {
public:
    BoundProject() { CGlobal::Instance().SetDocument(this, nullptr); }
    ~BoundProject() override { CGlobal::Instance().SetDocument(nullptr, nullptr); }
    BoundProject(const BoundProject&) = delete;
    BoundProject& operator=(const BoundProject&) = delete;

    CUndoHistory& GetUndoHistory() override { return m_history; }
    CDvdKindTag* GetProjectTag() override { return &m_tag; }
    CDvdKindTag* GetCurrentMenuTag() override { return nullptr; }
    CDvdKindTag* GetCurrentTrackTag() override { return nullptr; }
    double GetSizeMB() override { return 0.0; }

private:
    class History : public CUndoHistory {
    protected:
        void SaveOwner(CArchive&) override {}
        void ResetOwner() override {}
        void LoadOwnerFresh(CArchive&) override {}
    };
    History m_history;
    CDvdKindTag m_tag{0};
};

/// A jump target that counts its live instances.
class CCountedTarget : public CDvdTgtProjObj {
    DECLARE_SERIAL(CCountedTarget)
public:
    CCountedTarget() { ++s_live; }
    ~CCountedTarget() override { --s_live; }
    static int s_live;
};

/// A jump target that owns a list of project objects, read and deleted the
/// way the model's owners do it.
class CTestOwner : public CDvdTgtProjObj {
    DECLARE_SERIAL(CTestOwner)
public:
    CTestOwner() { ++s_live; }
    ~CTestOwner() override;
    void Serialize(CArchive& ar) override;

    CPtrList m_children; // of CDvdProjObj, owned
    static int s_live;
};
