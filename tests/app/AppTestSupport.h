#pragma once
// The application as the tests start it: a fresh settings key, a program
// folder of the test's own, and InitInstance run with chosen arguments.

#include "app/CMainFrame.h"
#include "app/CVellocastApp.h"
#include "app/CVellocastDoc.h"
#include "app/CVellocastView.h"
#include "core/state/CGlobal.h"
#include "platform/registry/CRegStore.h"
#include "platform/win/CModalResponder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRegStore::Instance().DeleteKey(u"Software\\Mirolan\\Thornquaile", true);
        ASSERT_TRUE(m_programFolder.isValid());
        CGlobal::Instance().SetProgramFolder(reinterpret_cast<const char16_t*>((m_programFolder.path() + "/").utf16()));
        // No tip at start-up unless a test asks for it.
        CGlobal::Instance().SetSetting(CGlobal::SETTING_TIP_STARTUP, u"0");
        CModalResponder::Get().Clear();
        CVellocastView::ResetTipOffer();
    }
    void TearDown() override
    {
        m_app.reset();
        // As the program's end does (ExitInstance): the tool list a test made writes its file
        // now, into this run's home, not from the static's destructor after main, when the home
        // is gone and the file would make its folder again in the temporary folder.
        CGlobal::Instance().ReleaseToolList();
        CModalResponder::Get().Clear();
        QApplication::processEvents();
    }

    /// Runs the start-up with these arguments; the result of InitInstance.
    BOOL Start(std::vector<CString> arguments = {})
    {
        m_app = std::make_unique<CVellocastApp>();
        m_app->SetArguments(std::move(arguments));
        return m_app->InitInstance();
    }
    CMainFrame* Frame() const { return m_app ? dynamic_cast<CMainFrame*>(m_app->m_pMainWnd) : nullptr; }
    CVellocastDoc* Doc() const
    {
        return m_app && m_app->GetDocTemplate() ? dynamic_cast<CVellocastDoc*>(m_app->GetDocTemplate()->GetDocument())
                                                : nullptr;
    }
    /// Lets posted messages run.
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QTemporaryDir m_programFolder;
    std::unique_ptr<CVellocastApp> m_app;
};
