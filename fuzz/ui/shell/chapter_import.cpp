// Chapter-list bytes through the importers into a track's marks, then
// exported again: no crash, at most 99 marks, the start mark kept, and one
// exported line per mark.

#include "fuzz/model/ModelFuzzSupport.h"
#include "fuzz/ui/UiFuzzSupport.h"

#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"
#include "ui/shell/FileCommands.h"

#include <fstream>
#include <iterator>

namespace {

std::string g_home;

void Answer(const std::string& path, DWORD filter)
{
    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::File;
    answer.paths.push_back(CString::FromUtf8(path));
    answer.filterIndex = filter;
    CModalResponder::Get().Load(answer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_home = uifuzz::StartWindows("fuzz_chapter_import", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string list = g_home + "/list.txt";
    modelfuzz::WriteFile(list, data, size);

    CDvdTrack track;
    CDvdTrackMark* start = track.AddMark(0, 0, u"start");
    start->SetLocked(TRUE);
    track.AddMark(0, 100, u"old");

    Answer(list, 0);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    ImportChapterMarks(&track, nullptr);
    CModalResponder::Get().Clear();
    if (track.GetMarkCount() > CDvdTrack::kMaxMarks || track.GetMarkAt(track.GetFirstMarkPosition()) != start)
        std::abort();

    const std::string out = g_home + "/out.txt";
    Answer(out, 1);
    CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);  // replacing the last one
    if (ExportChapterMarks(&track, nullptr) == 1) {
        std::ifstream in(out, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t lines = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
            ++lines;
        // A name may hold line breaks of its own: never fewer lines than marks.
        if (lines < std::size_t(track.GetMarkCount()))
            std::abort();
    }
    CModalResponder::Get().Clear();
    uifuzz::FinishRun();
    return 0;
}
