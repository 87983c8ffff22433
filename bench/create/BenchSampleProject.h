#pragma once
// Set-up shared by the build benchmarks: a private home under the work folder,
// then the sample description (media made by the ffmpeg tool) loaded into a
// project bound to the application state.

#include "tests/fixtures/SampleDescription.h"

#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "model/import/ProjectDescription.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace benchsample {

/// Empties work and makes it the home folder; call before the QGuiApplication exists.
inline void PrepareHome(const std::filesystem::path& work)
{
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    std::filesystem::create_directories(work / "media");
    setenv("HOME", work.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

/// Texts, model classes, asset kinds, then the sample loaded into project and bound;
/// false (with a message on stderr) when the media or the description fail.
inline bool LoadSampleProject(const std::filesystem::path& work, CDvdProject& project)
{
    CLangModule::Get().LoadFile(TQ_SOURCE_DIR "/resources/lang/thornquaileENU.res");
    RegisterModelClasses();
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    fixtures::SampleDescription sample;
    if (!fixtures::MakeSampleDescription((work / "media").string(), sample)) {
        std::fprintf(stderr, "the sample media could not be made (is ffmpeg installed?)\n");
        return false;
    }
    if (!LoadProjectDescription(project, CString::FromUtf8(sample.path))) {
        std::fprintf(stderr, "the sample description did not load\n");
        return false;
    }
    CGlobal::Instance().SetDocument(&project, nullptr);
    return true;
}

} // namespace benchsample
