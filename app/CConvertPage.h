#pragma once
// The pages of the stream conversion tool. Each is a tab page and a job:
// the dialog asks the visible page to Prepare (fields filled, input readable,
// output creatable), has it copy its fields for the worker (TakeFields, on
// the user-interface thread), then starts it. The job reports its position
// and its end to the dialog (CProgressTask's messages); the end text of a
// failure says in words what could not be done (ConversionFailureText). An
// input that another program changes while the job runs fails the job: its
// output would mix two files, or stop short of what the input holds.
//
//   CConvertPageDat     the MPEG data of a video-CD "CDXA" file
//   CConvertPageDemux   one elementary stream of an MPEG program stream
//                       (linear PCM becomes a WAVE file)
//   CConvertPageAudio   the first audio stream of a file as DVD audio

#include "core/tasks/CProgressTask.h"
#include "platform/kit/CExtControls.h"
#include "platform/mfc/CFile.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/shell/CCtrlLabelFormat.h"
#include "ui/shell/CDlgPropTab.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CConvertPage : public CDlgPropTabPage, public CProgressTask {
public:
    enum : UINT {
        ID_INPUT_LABEL = 4096,
        ID_OUTPUT_LABEL = 4097,
        ID_TEXT = 4098,
        ID_INPUT = 4099,
        ID_INPUT_BROWSE = 4100,
        ID_OUTPUT = 4101,
        ID_OUTPUT_BROWSE = 4102,
        ID_COMBO = 4103,
    };
    static constexpr int kPageWidth = 440;
    static constexpr int kPageHeight = 280;

    /// texts: the description, the input and output labels, the message for
    /// an empty field; withCombo adds the combo box 4103.
    CConvertPage(const ExtLayoutEntry* table, UINT textId, UINT inputLabelId, UINT outputLabelId, UINT emptyId,
                 bool withCombo);
    ~CConvertPage() override;

    void Apply() override {}
    void Load() override {}
    /// Checks the fields before a job starts (see Prepare in the class
    /// comment): an output that is the input (the same path or a link to it)
    /// is refused, an existing output is to be replaced only when the user
    /// answers Yes to the Browse dialog's question, and the output must be
    /// one the job can write (nothing is emptied here). Non-zero: the job
    /// may start.
    virtual BOOL Prepare();
    /// Copies what the job needs from the fields, with the input's identity
    /// (the job's input must still have it when the job ends); the
    /// user-interface thread calls it right before Start, so the worker never
    /// reads a window.
    virtual void TakeFields();

    CCtrlEdit& GetInput() { return m_input; }
    CCtrlEdit& GetOutput() { return m_output; }
    CExtComboBox& GetCombo() { return m_combo; }

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void RecalcLayout(UINT type, int cx, int cy) override;
    /// Prepare's look at the input, which opens for reading: non-zero when the
    /// page takes it as it is now (a page that refuses it says why).
    virtual BOOL CheckInput(const CString& input);
    /// Ends the job with a status code: 0 done, 105 cancelled, any other failed.
    int Finish(int code);
    /// Runs `write` on the output's working name, gives the file the output's
    /// name only when it answered 0, else removes it, and ends the job with
    /// the code: a stopped, closed or failed job leaves an existing output as
    /// it was and makes no file.
    int WriteOutput(const std::function<int(const CString&)>& write);
    void ShowError(UINT textId);
    void ShowError(const CString& text);

    CCtrlLabelFormat m_inputLabel;
    CCtrlLabelFormat m_outputLabel;
    CCtrlLabelFormat m_text;
    CCtrlEdit m_input;
    CCtrlEdit m_output;
    CExtButton m_inputBrowse;
    CExtButton m_outputBrowse;
    CExtComboBox m_combo;
    UINT m_textId;
    UINT m_inputLabelId;
    UINT m_outputLabelId;
    UINT m_emptyId;
    bool m_withCombo;
    bool m_inputReadOnly = false;
    // The title of the output's Browse dialog and of the question before an
    // existing output is replaced.
    UINT m_outputTitleId = 430;
    int m_labelWidth = -1;
    // The job's copies of the fields (TakeFields), and the identity of the
    // input the job converts (known: it could be taken).
    CString m_jobInput;
    CString m_jobOutput;
    CFileIdentity m_jobIdentity;
    bool m_jobIdentityKnown = false;

    DECLARE_MESSAGE_MAP()
};

/// The end text of a conversion that failed with `code`: "<input> could not
/// be converted:", then why on a line of its own; a code without a text of
/// its own is named by its number in a sentence, never by its symbol.
CString ConversionFailureText(LPCTSTR input, int code);

class CConvertPageDat : public CConvertPage {
public:
    CConvertPageDat();

protected:
    int Run() override;
    void OnInputBrowse();
    void OnOutputBrowse();

    DECLARE_MESSAGE_MAP()
};

/// One entry of the demux page's stream list (the item data of the combo box).
struct CConvertStreamItem {
    CString extension;
    int streamId = -1;
    int subId = -1;
    int sampleRate = -1;
    int channels = -1;
    int bits = -1;
    std::int64_t length = -1;
    int stream = -1;  // the audio stream's index in the asset; -1 for the video
};

class CConvertPageDemux : public CConvertPage {
public:
    CConvertPageDemux();
    ~CConvertPageDemux() override;

    /// The input chosen in the file dialog: listed when the file is accepted.
    void ChooseInput(const CString& path);
    void TakeFields() override;
    /// The selected item's data, or null.
    const CConvertStreamItem* SelectedItem() const;

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    int Run() override;
    void OnInputBrowse();
    void OnOutputBrowse();
    void OnSelEndOk();
    void OnDestroy();
    void DeriveOutputName();
    void ClearItems();

    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CConvertStreamItem>> m_items;
    CConvertStreamItem m_jobItem;
};

class CConvertPageAudio : public CConvertPage {
public:
    CConvertPageAudio();
    ~CConvertPageAudio() override;

    /// The input chosen in the file dialog: taken, with the output's name
    /// derived from it, when AcceptInput accepts it.
    void ChooseInput(const CString& path);
    void TakeFields() override;
    /// The name the output takes for the input and the selected kind.
    void DeriveOutputName();

protected:
    int OnCreate(LPCREATESTRUCT create) override;
    /// A file changed since it was chosen is taken again as if chosen now.
    BOOL CheckInput(const CString& input) override;
    /// Reads the file as it is now and checks it as a choice: refused in
    /// words, or after No to the question for audio a disc takes as it is.
    /// On acceptance the identity the page read it with is kept.
    bool AcceptInput(const CString& path);
    int Run() override;
    void OnInputBrowse();
    void OnOutputBrowse();
    void OnSelEndOk() { DeriveOutputName(); }

    DECLARE_MESSAGE_MAP()

private:
    int m_jobKind = 0;
    // The identity of the input when it was accepted: what its facts describe.
    CFileIdentity m_acceptedIdentity;
    bool m_acceptedIdentityKnown = false;
};
