// Reads a written VIDEO_TS folder with an independent reader of the disc format: opens the
// video manager and every title set, requires every table the files point at, checks that
// the title search table and the chapter tables agree, and fails on any message the reader
// logs. Prints the video system and shape of every domain that holds video ("video VMGM PAL
// 4:3", "video VTSM 1 ...", "video VTS 1 ..."), so a caller can see a disc that mixes PAL and
// NTSC, and the attributes of each title set's audio streams as a player reads them
// ("audio VTS 1.1 ac3 channels 6 application mode 0"). With "chapters", prints where each chapter's cells lie in the title set's VOB files
// ("chapter 1.2: sectors 120-340"), as a player finds a chapter it jumps to.
// Usage: varnel_ifo_checker <folder holding VIDEO_TS> [chapters]
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Sectors of the files whose names start with `prefix` in the VIDEO_TS folder.
std::uintmax_t FileSectors(const std::string& folder, const std::string& prefix)
{
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            bytes += e.file_size();
    return bytes / 2048;
}

int g_messages = 0;
bool g_reading = false;

void Log(void*, dvd_logger_level_t level, const char* format, va_list args)
{
    // Every level counts once the files are read: a warning about our tables is as much
    // a failure as an error. Opening the folder only reports on this machine's set-up.
    if (g_reading)
        ++g_messages;
    std::printf("libdvdread[%d]: ", static_cast<int>(level));
    std::vprintf(format, args);
    std::printf("\n");
}

int g_failures = 0;

void PrintVideo(const char* domain, int titleSet, const video_attr_t& video)
{
    static const char* const kSystems[] = {"NTSC", "PAL", "system-2", "system-3"};
    static const char* const kShapes[] = {"4:3", "shape-1", "shape-2", "16:9"};
    if (titleSet > 0)
        std::printf("video %s %d %s %s\n", domain, titleSet, kSystems[video.video_format],
                    kShapes[video.display_aspect_ratio]);
    else
        std::printf("video %s %s %s\n", domain, kSystems[video.video_format], kShapes[video.display_aspect_ratio]);
}

void PrintAudio(int titleSet, int stream, const audio_attr_t& audio)
{
    static const char* const kFormats[] = {"ac3", "format-1", "mpeg1", "mpeg2ext", "lpcm", "format-5", "dts", "format-7"};
    std::printf("audio VTS %d.%d %s channels %d application mode %d\n", titleSet, stream + 1,
                kFormats[audio.audio_format & 7], audio.channels + 1, static_cast<int>(audio.application_mode));
}

void Require(bool ok, const char* what, int titleSet)
{
    if (!ok) {
        ++g_failures;
        std::printf("missing or wrong: %s (title set %d)\n", what, titleSet);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool chapters = argc == 3 && std::string(argv[2]) == "chapters";
    if (argc != 2 && !chapters) {
        std::fprintf(stderr, "usage: %s <folder> [chapters]\n", argv[0]);
        return 2;
    }
    dvd_logger_cb logger{Log};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &logger, argv[1]);
    if (!dvd) {
        std::printf("cannot open %s\n", argv[1]);
        return 1;
    }
    // Whatever the reader prints past its logger while it reads counts as well: its
    // standard error goes to a scratch file from here on.
    std::fflush(stderr);
    std::FILE* printed = std::tmpfile();
    const int savedStderr = ::dup(2);
    if (printed)
        ::dup2(::fileno(printed), 2);
    g_reading = true;
    ifo_handle_t* vmg = ifoOpen(dvd, 0);
    if (!vmg) {
        if (printed)
            ::dup2(savedStderr, 2);
        std::printf("cannot read VIDEO_TS.IFO\n");
        DVDClose(dvd);
        return 1;
    }
    Require(vmg->vmgi_mat && vmg->tt_srpt && vmg->first_play_pgc && vmg->vts_atrt, "VMG tables", 0);
    if (vmg->vmgi_mat && vmg->vmgi_mat->vmgm_pgci_ut)
        Require(vmg->pgci_ut != nullptr, "VMGM_PGCI_UT", 0);
    if (vmg->vmgi_mat && vmg->vmgi_mat->vmgm_vobs)
        Require(vmg->menu_c_adt && vmg->menu_vobu_admap, "VMGM_C_ADT and VMGM_VOBU_ADMAP", 0);
    const int titleSets = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
    // The video and audio lines come first, so the lines of the tables end the output as before.
    if (vmg->vmgi_mat && vmg->vmgi_mat->vmgm_vobs)
        PrintVideo("VMGM", 0, vmg->vmgi_mat->vmgm_video_attr);
    for (int n = 1; n <= titleSets; ++n) {
        if (ifo_handle_t* vts = ifoOpen(dvd, n)) {
            if (vts->vtsi_mat && vts->vtsi_mat->vtsm_vobs)
                PrintVideo("VTSM", n, vts->vtsi_mat->vtsm_video_attr);
            if (vts->vtsi_mat) {
                PrintVideo("VTS", n, vts->vtsi_mat->vts_video_attr);
                const int streams = vts->vtsi_mat->nr_of_vts_audio_streams;
                for (int a = 0; a < streams && a < 8; ++a)
                    PrintAudio(n, a, vts->vtsi_mat->vts_audio_attr[a]);
            }
            ifoClose(vts);
        }
    }
    std::printf("title sets %d\n", titleSets);
    // The layout the addresses describe must be the files on disc: the manager, then the
    // title sets one after another.
    const std::string folder = std::string(argv[1]) + "/VIDEO_TS";
    std::uint32_t expectedStart = vmg->vmgi_mat ? vmg->vmgi_mat->vmg_last_sector + 1 : 0;
    Require(FileSectors(folder, "VIDEO_TS.") == expectedStart, "size of the video manager files", 0);
    for (int n = 1; n <= titleSets; ++n) {
        ifo_handle_t* vts = ifoOpen(dvd, n);
        if (!vts) {
            Require(false, "VTS IFO", n);
            continue;
        }
        Require(vts->vtsi_mat && vts->vts_ptt_srpt && vts->vts_pgcit && vts->vts_tmapt && vts->vts_c_adt &&
                    vts->vts_vobu_admap,
                "VTS tables", n);
        if (vts->vtsi_mat && vts->vtsi_mat->vtsm_pgci_ut)
            Require(vts->pgci_ut != nullptr, "VTSM_PGCI_UT", n);
        if (vts->vtsi_mat && vts->vtsi_mat->vtsm_vobs)
            Require(vts->menu_c_adt && vts->menu_vobu_admap, "VTSM_C_ADT and VTSM_VOBU_ADMAP", n);
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "VTS_%02d_", n);
        const std::uint32_t vtsSectors = vts->vtsi_mat ? vts->vtsi_mat->vts_last_sector + 1 : 0;
        Require(FileSectors(folder, prefix) == vtsSectors, "size of the title set files", n);
        // Every title of this set: its chapters point at existing PGCs and programs.
        if (vmg->tt_srpt && vts->vts_ptt_srpt && vts->vts_pgcit) {
            for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t) {
                const title_info_t& info = vmg->tt_srpt->title[t];
                if (info.title_set_nr != n)
                    continue;
                Require(info.title_set_sector == expectedStart, "start sector of the title set", n);
                const int ttn = info.vts_ttn;
                Require(ttn >= 1 && ttn <= vts->vts_ptt_srpt->nr_of_srpts, "title number", n);
                if (ttn < 1 || ttn > vts->vts_ptt_srpt->nr_of_srpts)
                    continue;
                const ttu_t& ttu = vts->vts_ptt_srpt->title[ttn - 1];
                Require(ttu.nr_of_ptts == info.nr_of_ptts, "chapter count", n);
                for (int c = 0; c < ttu.nr_of_ptts; ++c) {
                    const int pgcn = ttu.ptt[c].pgcn;
                    const bool pgcOk = pgcn >= 1 && pgcn <= vts->vts_pgcit->nr_of_pgci_srp;
                    Require(pgcOk, "chapter PGC", n);
                    if (!pgcOk)
                        continue;
                    const pgci_srp_t& srp = vts->vts_pgcit->pgci_srp[pgcn - 1];
                    Require((srp.entry_id & 0x7F) == ttn, "chapter PGC of another title", n);
                    const int pgn = ttu.ptt[c].pgn;
                    Require(pgn >= 1 && pgn <= srp.pgc->nr_of_programs, "chapter program", n);
                    if (!chapters || pgn < 1 || pgn > srp.pgc->nr_of_programs || !srp.pgc->program_map ||
                        !srp.pgc->cell_playback)
                        continue;
                    // The chapter's cells: from its program's first cell to the next program's.
                    const int first = srp.pgc->program_map[pgn - 1];
                    const int end = pgn < srp.pgc->nr_of_programs ? srp.pgc->program_map[pgn] : srp.pgc->nr_of_cells + 1;
                    if (first >= 1 && end - 1 <= srp.pgc->nr_of_cells && first < end)
                        std::printf("chapter %d.%d: sectors %u-%u\n", t + 1, c + 1,
                                    srp.pgc->cell_playback[first - 1].first_sector,
                                    srp.pgc->cell_playback[end - 2].last_sector);
                }
                std::printf("title %d: title set %d, chapters %d\n", t + 1, n, ttu.nr_of_ptts);
            }
        }
        expectedStart += vtsSectors;
        ifoClose(vts);
    }
    ifoClose(vmg);
    DVDClose(dvd);
    std::fflush(stderr);
    if (printed) {
        ::dup2(savedStderr, 2);
        std::rewind(printed);
        std::string text;
        for (int c; (c = std::fgetc(printed)) != EOF;)
            text += static_cast<char>(c);
        if (!text.empty()) {
            ++g_messages;
            std::printf("printed while reading: %s\n", text.c_str());
        }
        std::fclose(printed);
    }
    if (g_messages || g_failures) {
        std::printf("FAILED: %d messages, %d failures\n", g_messages, g_failures);
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
