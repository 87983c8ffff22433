#pragma once
// Fixtures of the shell-service tests: a private home with program and media
// folders (the model's style fixture), a project bound to the application
// state with a document that counts its modified marks and a listener that
// records change hints, and a 60-second PAL video made once per run.

#include "tests/model/styles/StyleTestSupport.h"

#include "core/state/CGlobal.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"

#include <string>
#include <utility>
#include <vector>

namespace shelltest {

/// Records every change it hears.
class RecordingListener : public CProjectListener {
public:
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override { heard.push_back({hint, parameter}); }
    std::vector<std::pair<UINT, LPARAM>> heard;
};

/// A project bound as the open document, with a listener in slot 0.
class BoundShellProject {
public:
    BoundShellProject();
    ~BoundShellProject();
    BoundShellProject(const BoundShellProject&) = delete;
    BoundShellProject& operator=(const BoundShellProject&) = delete;

    CDvdProject project;
    menutest::CountingDocument document;
    RecordingListener listener;
};

class ShellMediaTest : public styletest::StyleTest {
protected:
    void TearDown() override;
    /// A copy of the shared 60-second 720x576 25 frames/s video in the media folder.
    CAssetToken Video60(const std::string& name = "film.mpg");
    /// A track of the bound project with that video.
    CDvdTrack* TrackWithVideo(CDvdProject& project);
    /// Loads the path as the next file dialog's answer (filter entry 0: the dialog's own).
    static void AnswerFile(const std::string& path, DWORD filterIndex = 0);
    static void AnswerBox(int button);
    static CModalResponder::Seen LastBox();
};

} // namespace shelltest
