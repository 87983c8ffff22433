// Plays a written VIDEO_TS folder the way a player would and prints one line
// per arrival, so the tests can compare a disc's navigation with a table.
//
// Usage: dvd_nav_replay <folder holding VIDEO_TS> [action ...]
// Actions: "select N" highlights button N, "activate" presses the highlighted
// button, "menu root" / "menu title" call that menu key, "end" plays on,
// "wait" lets the still of a waiting menu run out and plays on,
// "until N" makes the next action's playback stop on arriving in title N
// (so that a key can be pressed while the title plays), "up", "down", "left"
// and "right" move the highlight as the arrow keys do and print
// "highlight N" with the button lit afterwards; "arrows" prints, for each
// button of the menu shown, "arrows N up U down D left L right R": the
// buttons its navigation pack names for the arrow keys; "subtitles" prints, from then
// on, "subtitle S at T" for each packet of subpicture stream S that begins a
// unit in a title, T its start in seconds from the VOB's first picture.
// Playback runs block by block, skipping waits and the stills of titles; a
// menu that holds its picture waits for the next action. Each line:
//   <domain> title <t> chapter <c> pgc <p> button <b> audio <a> subpicture <s>
// with domain FP, VMGM, VTSM or VTS. Exit status 0, or 1 when the folder
// cannot be opened or an action is refused.

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Enough for any of the tests' discs; a disc that plays longer is reported.
constexpr long kMaxBlocks = 4000000;

struct State {
    std::string domain;
    int title = 0, chapter = 0, pgc = 0, button = 0, audio = 0, subpicture = 0;
    bool operator==(const State&) const = default;
};

// The video manager's menu PGC whose cells hold `sector` of VIDEO_TS.VOB;
// 0 when none does. The navigation library names the PGC of a video-manager
// menu only after it has opened a title set.
int VmgPgcAt(ifo_handle_t* vmg, std::uint32_t sector)
{
    if (!vmg || !vmg->pgci_ut || vmg->pgci_ut->nr_of_lus == 0)
        return 0;
    const pgcit_t* table = vmg->pgci_ut->lu[0].pgcit;
    for (int n = 0; table && n < table->nr_of_pgci_srp; ++n) {
        const pgc_t* pgc = table->pgci_srp[n].pgc;
        for (int c = 0; pgc && pgc->cell_playback && c < pgc->nr_of_cells; ++c)
            if (sector >= pgc->cell_playback[c].first_sector && sector <= pgc->cell_playback[c].last_sector)
                return n + 1;
    }
    return 0;
}

State Current(dvdnav_t* nav, ifo_handle_t* vmg)
{
    State s;
    s.domain = dvdnav_is_domain_fp(nav) ? "FP" : dvdnav_is_domain_vmgm(nav) ? "VMGM"
               : dvdnav_is_domain_vtsm(nav)                                 ? "VTSM"
                                                                            : "VTS";
    int32_t title = 0, part = 0, pgcn = 0, pgn = 0;
    dvdnav_current_title_info(nav, &title, &part);
    s.title = title;
    s.chapter = part;
    if (dvdnav_current_title_program(nav, &title, &pgcn, &pgn) == DVDNAV_STATUS_OK)
        s.pgc = pgcn;
    else if (s.domain == "VMGM")
        if (const pci_t* pci = dvdnav_get_current_nav_pci(nav))
            s.pgc = VmgPgcAt(vmg, pci->pci_gi.nv_pck_lbn);
    int32_t button = 0;
    dvdnav_get_current_highlight(nav, &button);
    s.button = button;
    s.audio = dvdnav_get_active_audio_stream(nav);
    s.subpicture = dvdnav_get_active_spu_stream(nav);
    return s;
}

class Replay {
public:
    Replay(dvdnav_t* nav, ifo_handle_t* vmg) : m_nav(nav), m_vmg(vmg) {}

    /// The next Run stops on arriving in this title (0: it does not).
    void StopInTitle(int title) { m_stopTitle = title; }

    // Plays until a menu waits or the disc stops; false at the stop.
    bool Run()
    {
        std::vector<uint8_t> block(DVD_VIDEO_LB_LEN);
        for (long n = 0; n < kMaxBlocks; ++n) {
            int32_t event = 0, length = 0;
            uint8_t* data = block.data();
            if (dvdnav_get_next_block(m_nav, data, &event, &length) != DVDNAV_STATUS_OK) {
                std::printf("error %s\n", dvdnav_err_to_string(m_nav));
                return false;
            }
            switch (event) {
            case DVDNAV_BLOCK_OK:
                if (m_subtitles && dvdnav_is_domain_vts(m_nav))
                    PrintSubtitle(data, length);
                break;
            case DVDNAV_WAIT:
                dvdnav_wait_skip(m_nav);
                break;
            case DVDNAV_CELL_CHANGE:
                if (dvdnav_is_domain_vts(m_nav)) {
                    Arrive();
                    if (m_stopTitle != 0 && m_last.title == m_stopTitle) {
                        m_stopTitle = 0;
                        return true;
                    }
                }
                break;
            case DVDNAV_STILL_FRAME: {
                const auto* still = reinterpret_cast<dvdnav_still_event_t*>(data);
                const bool menu = dvdnav_is_domain_vmgm(m_nav) || dvdnav_is_domain_vtsm(m_nav);
                if (menu && (still->length == 0xff || HasButtons())) {
                    Arrive();
                    return true;
                }
                dvdnav_still_skip(m_nav);
                break;
            }
            case DVDNAV_STOP:
                std::printf("stop\n");
                return false;
            default:
                break;
            }
        }
        std::printf("limit\n");
        return false;
    }

    bool Act(const std::string& verb, const std::string& argument)
    {
        pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
        if (verb == "select")
            return dvdnav_button_select(m_nav, pci, std::atoi(argument.c_str())) == DVDNAV_STATUS_OK;
        if (verb == "activate")
            return dvdnav_button_activate(m_nav, pci) == DVDNAV_STATUS_OK;
        if (verb == "menu") {
            const DVDMenuID_t id = argument == "title" ? DVD_MENU_Title : DVD_MENU_Root;
            return dvdnav_menu_call(m_nav, id) == DVDNAV_STATUS_OK;
        }
        if (verb == "up")
            return dvdnav_upper_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
        if (verb == "down")
            return dvdnav_lower_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
        if (verb == "left")
            return dvdnav_left_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
        if (verb == "right")
            return dvdnav_right_button_select(m_nav, pci) == DVDNAV_STATUS_OK;
        if (verb == "until") {
            StopInTitle(std::atoi(argument.c_str()));
            return true;
        }
        if (verb == "wait")
            return dvdnav_still_skip(m_nav) == DVDNAV_STATUS_OK;
        if (verb == "subtitles") {
            m_subtitles = true;
            return true;
        }
        if (verb == "arrows") {
            if (!pci)
                return false;
            for (int b = 0; b < pci->hli.hl_gi.btn_ns && b < 36; ++b) {
                const btni_t& button = pci->hli.btnit[b];
                std::printf("arrows %d up %d down %d left %d right %d\n", b + 1, button.up, button.down,
                            button.left, button.right);
            }
            return true;
        }
        return verb == "end";
    }

private:
    bool HasButtons()
    {
        const pci_t* pci = dvdnav_get_current_nav_pci(m_nav);
        return pci && pci->hli.hl_gi.btn_ns > 0;
    }

    // A pack's subpicture packet with a time stamp: the start of a unit.
    void PrintSubtitle(const uint8_t* pack, int32_t length)
    {
        const dsi_t* dsi = dvdnav_get_current_nav_dsi(m_nav);
        const int at = 14 + (pack[13] & 7);
        if (!dsi || length < at + 15 || pack[at] != 0 || pack[at + 1] != 0 || pack[at + 2] != 1 ||
            pack[at + 3] != 0xBD || (pack[at + 7] & 0x80) == 0)
            return;
        const uint8_t* stamp = pack + at + 9;
        const int sub = pack[at + 9 + pack[at + 8]];
        if (sub < 0x20 || sub > 0x3F)
            return;
        const int64_t pts = static_cast<int64_t>((stamp[0] >> 1) & 7) << 30 | stamp[1] << 22 | (stamp[2] >> 1) << 15 |
                            stamp[3] << 7 | stamp[4] >> 1;
        std::printf("subtitle %d at %.3f\n", sub & 0x1F,
                    static_cast<double>(pts - static_cast<int64_t>(dsi->sml_pbi.vob_v_s_s_ptm)) / 90000.0);
    }

    void Arrive()
    {
        const State s = Current(m_nav, m_vmg);
        if (m_printed && s == m_last)
            return;
        m_last = s;
        m_printed = true;
        std::printf("%s title %d chapter %d pgc %d button %d audio %d subpicture %d\n", s.domain.c_str(), s.title,
                    s.chapter, s.pgc, s.button, s.audio, s.subpicture);
    }

    dvdnav_t* m_nav;
    ifo_handle_t* m_vmg;
    int m_stopTitle = 0;
    bool m_subtitles = false;
    State m_last;
    bool m_printed = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: dvd_nav_replay <folder> [select N|activate|menu root|menu title|end|wait|until N|up|down|left|right|arrows|subtitles]...\n");
        return 1;
    }
    dvdnav_t* nav = nullptr;
    if (dvdnav_open(&nav, argv[1]) != DVDNAV_STATUS_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_set_PGC_positioning_flag(nav, 1);
    dvd_reader_t* reader = DVDOpen(argv[1]);
    ifo_handle_t* vmg = reader ? ifoOpen(reader, 0) : nullptr;
    Replay replay(nav, vmg);
    bool playing = replay.Run();
    int status = 0;
    for (int i = 2; i < argc && playing; ++i) {
        const std::string verb = argv[i];
        std::string argument;
        if ((verb == "select" || verb == "menu" || verb == "until") && i + 1 < argc)
            argument = argv[++i];
        if (!replay.Act(verb, argument)) {
            std::printf("refused %s %s\n", verb.c_str(), argument.c_str());
            status = 1;
            break;
        }
        const bool arrow = verb == "up" || verb == "down" || verb == "left" || verb == "right";
        if (verb == "select") {
            std::printf("selected %s\n", argument.c_str());
        } else if (arrow) {
            int32_t button = 0;
            dvdnav_get_current_highlight(nav, &button);
            std::printf("highlight %d\n", button);
        } else if (verb != "until" && verb != "subtitles" && verb != "arrows") {
            playing = replay.Run();
        }
    }
    if (vmg)
        ifoClose(vmg);
    if (reader)
        DVDClose(reader);
    dvdnav_close(nav);
    return status;
}
