#pragma once
// CDlgConvert: the stream conversion tool, a tabbed dialog of three job
// pages with a shared progress bar in the place of the hidden Apply button.
// OK starts the visible page's job and, pressed again, asks it to stop; the
// tabs and Cancel are disabled while a job runs. Closing the dialog any
// other way during a job (the close box, Escape) stops the job and waits for
// it before the dialog goes.

#include "app/CConvertPage.h"
#include "ui/controls/CCtrlProgress.h"
#include "ui/shell/CDlgPropTab.h"

class CDlgConvert : public CDlgPropTab {
public:
    enum JobState : int { STATE_IDLE = 0, STATE_RUNNING = 1, STATE_STOPPING = -1 };
    static constexpr int kProgressMaxWidth = 200;
    static constexpr int kProgressGap = 20;

    explicit CDlgConvert(CWnd* parent);
    ~CDlgConvert() override;

    int GetPageCount() override { return 3; }
    CDlgPropTabPage* CreatePage(int index, CString& title) override;

    /// Starts or stops the visible page's job.
    void OnOK() override;
    /// Closes; a running job is stopped and waited for first.
    void OnCancel() override;

    int GetJobState() const { return m_state; }
    CCtrlProgress& GetProgress() { return m_progress; }
    CConvertPageDat& GetDatPage() { return m_dat; }
    CConvertPageDemux& GetDemuxPage() { return m_demux; }
    CConvertPageAudio& GetAudioPage() { return m_audio; }

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnTaskProgress(WPARAM position, LPARAM);
    LRESULT OnTaskEnd(WPARAM outcome, LPARAM text);

    DECLARE_MESSAGE_MAP()

private:
    void SetIdleControls(bool idle);
    // Moves the progress bar into the place of the hidden Apply button.
    void PlaceProgress();
    void StopAndWait();

    CConvertPageDat m_dat;
    CConvertPageDemux m_demux;
    CConvertPageAudio m_audio;
    CCtrlProgress m_progress;
    int m_state = STATE_IDLE;
    CConvertPage* m_job = nullptr;  // the page whose job runs
};
