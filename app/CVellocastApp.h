#pragma once
// The application object: start-up of the program (language module, title,
// settings, the display check, the document template, the desktop file
// type, the command line, the main window) and the About command.

#include "assets/core/CAssetToken.h"
#include "platform/win/CWinApp.h"

#include <chrono>
#include <vector>

class CVellocastApp : public CWinApp {
public:
    /// Texts of the display check's failures.
    static constexpr UINT kNoDirect3DText = 594;
    static constexpr UINT kNoDisplayModeText = 596;
    static constexpr UINT kNoHalDeviceText = 595;
    static constexpr UINT kOleFailedText = 16;
    static constexpr UINT kTemplateId = 22;

    CVellocastApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    /// A command from a later start goes to the frame, which acknowledges
    /// it at once and opens the file afterwards.
    BOOL OnShellCommand(const CString& command) override;
    /// The frame's idle update, then the decoders idle for five seconds
    /// close; while some stay open a timer wakes the program when the first
    /// of them falls due. At most once a second, while no build runs and no
    /// mouse button is held, media changed on disk are read again
    /// (CAssetManager::ReadChangedAssets) and the windows hear which
    /// (ChangeHint::MEDIA_READ_AGAIN): each shows anew only what it draws
    /// from them.
    BOOL OnIdle(LONG count) override;
    /// Beside a modal loop and a disabled frame, a build under way (New and
    /// Open are greyed then) and a mouse button held in any window (a drag
    /// in an editor) keep a handed document waiting until they end.
    bool MayOpenHandedDocument() const override;

    /// Tests make the OLE step fail with this.
    static void TestFailOle(bool fail);
    /// Tests give the command line's arguments here (without the program);
    /// otherwise the process's own are read.
    void SetArguments(std::vector<CString> arguments)
    {
        m_arguments = std::move(arguments);
        m_ownArguments = true;
    }

private:
    void ArmDecoderTimer();
    void ReadChangedMedia();

    std::vector<CString> m_arguments;
    UINT_PTR m_decoderTimer = 0;  // the window-less timer of the next decoder close, 0: none
    std::chrono::steady_clock::time_point m_mediaLook{}; // the last look for changed media
    std::vector<CAssetToken> m_absentMedia; // files gone or missing at the last looks, each once
    bool m_ownArguments = false;

protected:
    void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

/// Checks that the display can be driven: a Direct3D object, the display
/// mode of adapter 0 and a windowed HAL device of that format. Shows text
/// 594, 596 or 595 and answers FALSE at the first that fails.
BOOL CheckDirect3D();

/// Everything the program needs before its first document: the model's
/// classes, the asset manager, the message-box style, the drop handlers, the
/// index runner and side-file box of the shell services, the
/// theme colours, the build task, the services the lower layers call and the
/// role windows.
void PrepareApplicationServices();
