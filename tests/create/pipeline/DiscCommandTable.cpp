#include "tests/create/pipeline/DiscCommandTable.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace disccheck {

namespace fs = std::filesystem;

namespace {

// The only normalisation: the decompiler indents and breaks lines as it likes.
std::string Collapse(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    std::string out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

} // namespace

bool DecompiledRows(const fs::path& videoTs, const fs::path& scratch, Rows& rows, std::string& error)
{
    std::error_code ec;
    fs::create_directories(scratch, ec);
    const fs::path log = scratch / "dvdunauthor.log";
    const std::string command = "cd '" + scratch.string() + "' && VIDEO_FORMAT=PAL dvdunauthor '" + videoTs.string() +
                                "' > '" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        error = "dvdunauthor failed: " + std::string(std::istreambuf_iterator<char>(in), {});
        return false;
    }
    QFile file(QString::fromStdString((scratch / "dvdauthor.xml").string()));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "dvdunauthor wrote no dvdauthor.xml";
        return false;
    }
    QXmlStreamReader xml(&file);
    std::string section;
    std::string holder;
    int titleSet = 0;
    int pgc = 0;
    int cell = 0;
    const auto text = [&xml] {
        return Collapse(xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    };
    const auto keep = [&rows](const std::string& key, const std::string& value) {
        if (!value.empty())
            rows[key] = value;
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"fpc") {
            keep("fpc", text());
        } else if (name == u"titleset") {
            ++titleSet;
        } else if (name == u"menus" || name == u"titles") {
            section = titleSet == 0 ? std::string("vmgm")
                                    : "ts " + std::to_string(titleSet) + (name == u"menus" ? " menu" : " title");
            pgc = 0;
        } else if (name == u"pgc") {
            holder = section + " pgc " + std::to_string(++pgc);
            cell = 0;
            keep(holder + " entry", xml.attributes().value("entry").toString().toStdString());
        } else if (name == u"pre" || name == u"post") {
            keep(holder + " " + name.toString().toStdString(), text());
        } else if (name == u"button") {
            const std::string button = xml.attributes().value("name").toString().toStdString();
            keep(holder + " button " + button, text());
        } else if (name == u"cell") {
            keep(holder + " cell " + std::to_string(++cell), text());
        }
    }
    if (xml.hasError()) {
        error = "dvdauthor.xml: " + xml.errorString().toStdString();
        return false;
    }
    return true;
}

namespace {

// One PGC of the expectation.
struct Pgc {
    std::string entry;
    std::vector<std::string> pre;
    std::vector<std::string> post;
    std::map<int, std::vector<std::string>> buttons;
    std::map<int, std::vector<std::string>> cells;
};

struct TitleSet {
    CDvdTrack* track = nullptr;
    std::vector<Pgc> menus{1}; // the root menu first
    Pgc title;
};

std::string Set(int reg, int value)
{
    return "g" + std::to_string(reg) + " = " + std::to_string(value) + ";";
}

std::string If(const std::string& condition, const std::string& command)
{
    return "if (" + condition + ") { " + command + " }";
}

std::string LinkPgc(int pgc)
{
    return "jump pgc " + std::to_string(pgc) + ";";
}

std::string JumpTitle(int title)
{
    return "jump title " + std::to_string(title) + ";";
}

std::string VmgMenu(int pgc)
{
    return "jump vmgm menu " + std::to_string(pgc) + ";";
}

std::string TitleSetRoot(int titleSet)
{
    return "jump titleset " + std::to_string(titleSet) + " menu entry root;";
}

// Writes down, in the order our navigation rules make them, the commands a
// project's links give: registers 8-15 as their roles say (8/9 next streams,
// 10 zero, 11 chapter dispatch, 12 button to light, 13 compare or play list
// of the title, 14 play list handed on, 15 entry counter).
class Expectation {
public:
    explicit Expectation(CDvdProject& project) : m_project(project) {}

    Rows Make()
    {
        Structure();
        Buttons();
        MenuEnds();
        TrackEnds();
        PlayListEnds();
        FirstPlayAndKeys();
        return Collect();
    }

private:
    // ---- what the project holds ----

    template <typename T, typename F>
    void Each(int type, POSITION pos, F f)
    {
        while (pos)
            f(static_cast<T*>(m_project.GetNext(type, pos)));
    }

    static std::vector<CDvdTrackMark*> Marks(CDvdTrack* track)
    {
        std::vector<CDvdTrackMark*> marks;
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            marks.push_back(track->GetNextMark(pos));
        return marks;
    }

    static std::vector<CDvdTgtProjObj*> Entries(CDvdPlayList* list)
    {
        std::vector<CDvdTgtProjObj*> entries;
        for (POSITION pos = list->GetHeadPosition(); pos;)
            entries.push_back(list->GetNext(pos));
        return entries;
    }

    static CDvdTrack* TrackOf(CDvdTgtProjObj* target)
    {
        if (auto* track = dynamic_cast<CDvdTrack*>(target))
            return track;
        if (auto* mark = dynamic_cast<CDvdTrackMark*>(target))
            return mark->GetTrack();
        return nullptr;
    }

    // A mark at frame 0 takes the first cell; every other mark starts a cell
    // (and so a chapter) of its own, in frame order.
    static int ChapterOf(CDvdTrackMark* mark)
    {
        int chapter = 1;
        for (CDvdTrackMark* m : Marks(mark->GetTrack())) {
            if (m->GetFrame() > 0)
                ++chapter;
            if (m == mark)
                return m->GetFrame() > 0 ? chapter : 1;
        }
        return 1;
    }

    int TitleSetOf(CDvdTgtProjObj* target) const
    {
        const CDvdTrack* track = TrackOf(target);
        for (std::size_t i = 0; i < m_titleSets.size(); ++i)
            if (m_titleSets[i].track == track)
                return static_cast<int>(i) + 1;
        return 0;
    }

    static int ButtonValue(CDvdMenuButton* button) { return (button->GetIndex() + 1) * 1024; }

    // The button a menu lights when the number the player holds is past its
    // last: the first that has a target, else the first.
    static CDvdMenuButton* EntryButton(CDvdMenu* menu)
    {
        for (int b = 0; b < menu->GetButtonCount(); ++b)
            if (menu->GetButtonAt(b)->GetTarget())
                return menu->GetButtonAt(b);
        return menu->GetButtonCount() > 0 ? menu->GetButtonAt(0) : nullptr;
    }

    // ---- the video manager's PGCs ----

    int AddVmgPgc(const std::string& entry = "")
    {
        m_vmg.emplace_back();
        m_vmg.back().entry = entry;
        return static_cast<int>(m_vmg.size());
    }

    // A title set reaches a chapter of its own title through the pair
    // appended to its root menu the first time the chapter is a target.
    int DispatchNumber(CDvdTrackMark* mark)
    {
        const auto found = m_dispatch.find(mark);
        if (found != m_dispatch.end())
            return found->second;
        const int n = m_nextDispatch++;
        m_dispatch[mark] = n;
        std::vector<std::string>& root = m_titleSets[TitleSetOf(mark) - 1].menus[0].pre;
        root.push_back(Set(13, n));
        root.push_back(If("g11 == g13", "jump title 1 chapter " + std::to_string(ChapterOf(mark)) + ";"));
        return n;
    }

    // Pre-commands of a video-manager PGC (or of first play) that go to target.
    void VmgJump(CDvdTgtProjObj* target, std::vector<std::string>& list, bool firstPlay)
    {
        const auto toPgc = [&](int pgc) { list.push_back(firstPlay ? VmgMenu(pgc) : LinkPgc(pgc)); };
        if (auto* track = dynamic_cast<CDvdTrack*>(target)) {
            list.push_back(JumpTitle(TitleSetOf(track)));
        } else if (auto* menu = dynamic_cast<CDvdMenu*>(target)) {
            toPgc(m_menuPgc.at(menu));
        } else if (auto* mark = dynamic_cast<CDvdTrackMark*>(target)) {
            list.push_back(Set(11, DispatchNumber(mark)));
            list.push_back(TitleSetRoot(TitleSetOf(mark)));
        } else if (auto* proxy = dynamic_cast<CDvdMenuButtonTgt*>(target)) {
            list.push_back(Set(12, ButtonValue(proxy->GetButton())));
            toPgc(m_menuPgc.at(proxy->GetButton()->GetOwnerMenu()));
        } else if (auto* playList = dynamic_cast<CDvdPlayList*>(target)) {
            list.push_back(Set(15, 0));
            toPgc(m_listPgc.at(playList));
        }
    }

    // The entry PGC of (target, audio, subpicture), made on first demand.
    int EntryPgc(CDvdTgtProjObj* target, int audio, int subpicture)
    {
        const auto key = std::make_tuple(target, audio, subpicture);
        const auto found = m_entries.find(key);
        if (found != m_entries.end())
            return found->second;
        const int pgc = AddVmgPgc();
        m_entries[key] = pgc;
        std::vector<std::string> pre;
        if (audio > 0)
            pre.push_back(Set(8, audio));
        if (subpicture > 0)
            pre.push_back(Set(9, subpicture));
        VmgJump(target, pre, false);
        m_vmg[pgc - 1].pre = pre;
        return pgc;
    }

    // A command of a menu PGC in the video manager: a whole row of commands
    // for an end target, one link for a button.
    void MenuTarget(CDvdTgtProjObj* target, std::vector<std::string>& list, bool button, int audio, int subpicture)
    {
        if (auto* track = dynamic_cast<CDvdTrack*>(target)) {
            const bool choice = audio >= 0 || subpicture >= 0;
            if (choice && button) {
                list.push_back(LinkPgc(EntryPgc(track, audio, subpicture)));
                return;
            }
            if (choice) {
                list.push_back(Set(8, audio));
                list.push_back(Set(9, subpicture));
            }
            list.push_back(JumpTitle(TitleSetOf(track)));
        } else if (auto* menu = dynamic_cast<CDvdMenu*>(target)) {
            list.push_back(LinkPgc(m_menuPgc.at(menu)));
        } else if (button && dynamic_cast<CDvdTrackMark*>(target)) {
            list.push_back(LinkPgc(EntryPgc(target, audio, subpicture)));
        } else if (button && (dynamic_cast<CDvdMenuButtonTgt*>(target) || dynamic_cast<CDvdPlayList*>(target))) {
            list.push_back(LinkPgc(EntryPgc(target, 0, 0)));
        } else {
            VmgJump(target, list, false);
        }
    }

    // A command of a title-set PGC: a post-command (`cell` 0) or the cell
    // command of `cell`. Titles call the video manager with a resume cell,
    // title-set menus jump there.
    void TitleTarget(CDvdTgtProjObj* target, std::vector<std::string>& list, int titleSet, bool fromTitle,
                     int cell)
    {
        const auto toVmg = [&](int pgc) {
            list.push_back(fromTitle ? "call vmgm menu " + std::to_string(pgc) + " resume " +
                                           std::to_string(cell > 0 ? cell : 1) + ";"
                                     : VmgMenu(pgc));
        };
        if (auto* track = dynamic_cast<CDvdTrack*>(target)) {
            if (TitleSetOf(track) == titleSet)
                list.push_back(JumpTitle(1));
            else
                toVmg(EntryPgc(track, 0, 0));
        } else if (auto* menu = dynamic_cast<CDvdMenu*>(target)) {
            toVmg(m_menuPgc.at(menu));
        } else if (auto* mark = dynamic_cast<CDvdTrackMark*>(target)) {
            const std::string chapter = std::to_string(ChapterOf(mark));
            if (TitleSetOf(mark) != titleSet)
                toVmg(EntryPgc(mark, 0, 0));
            else if (fromTitle)
                list.push_back("jump chapter " + chapter + ";");
            else
                list.push_back("jump title 1 chapter " + chapter + ";");
        } else if (cell > 0) {
            if (dynamic_cast<CDvdMenuButtonTgt*>(target) || dynamic_cast<CDvdPlayList*>(target))
                toVmg(EntryPgc(target, 0, 0));
        } else if (auto* proxy = dynamic_cast<CDvdMenuButtonTgt*>(target)) {
            list.push_back(Set(12, ButtonValue(proxy->GetButton())));
            toVmg(m_menuPgc.at(proxy->GetButton()->GetOwnerMenu()));
        } else if (auto* playList = dynamic_cast<CDvdPlayList*>(target)) {
            list.push_back(Set(15, 0));
            toVmg(m_listPgc.at(playList));
        }
    }

    // ---- the passes, in the order the disc's numbers follow ----

    void Structure()
    {
        // The root menu selects the chosen streams and leaves the choice for
        // the title, which selects them again and clears it.
        const std::vector<std::string> prologue = {If("g8 gt 7", Set(8, 15)), If("g9 gt 95", Set(9, 62)),
                                                   "audio = g8;", "subtitle = g9;"};
        Each<CDvdTrack>(1, m_project.GetFirstTrackPosition(), [&](CDvdTrack* track) {
            TitleSet ts;
            ts.track = track;
            ts.menus[0].entry = "root";
            ts.menus[0].pre = prologue;
            ts.title.pre = prologue;
            ts.title.pre.insert(ts.title.pre.end(), {Set(8, 0), Set(9, 0), "g13 = g14;", Set(14, 0), Set(11, 0)});
            m_titleSets.push_back(ts);
        });
        int number = 1;
        Each<CDvdPlayList>(2, m_project.GetFirstPlayListPosition(), [&](CDvdPlayList* list) {
            const int pgc = AddVmgPgc();
            m_listPgc[list] = pgc;
            std::vector<std::string> pre = {Set(14, number++), "g15 = g15 + 1;"};
            int position = 1;
            for (CDvdTgtProjObj* entry : Entries(list)) {
                if (auto* track = dynamic_cast<CDvdTrack*>(entry)) {
                    pre.push_back(Set(13, position++));
                    pre.push_back(If("g15 == g13", JumpTitle(TitleSetOf(track))));
                } else if (auto* mark = dynamic_cast<CDvdTrackMark*>(entry)) {
                    pre.push_back(Set(13, position++));
                    pre.push_back(If("g15 == g13", Set(11, DispatchNumber(mark))));
                    pre.push_back(If("g15 == g13", TitleSetRoot(TitleSetOf(mark))));
                }
            }
            m_vmg[pgc - 1].pre = pre;
        });
        Each<CDvdMenu>(0, m_project.GetFirstMenuPosition(), [&](CDvdMenu* menu) {
            const int pgc = AddVmgPgc();
            m_menuPgc[menu] = pgc;
            std::vector<std::string>& pre = m_vmg[pgc - 1].pre;
            pre = {Set(13, 0)};
            // A forced-select button is lit on every entry but from the
            // menu's own loop, whose kept number carries bit 0; else the
            // named button, else the one the player holds if the menu has it.
            if (CDvdMenuButton* forced = menu->GetForcedSelectButton()) {
                pre.insert(pre.end(), {If("(g12 and 1) != 0", "g13 = g12;"), Set(12, ButtonValue(forced)),
                                       If("g13 gt 0", "g12 = g13;"), "g12 = g12 and 64512;", Set(13, 0)});
            } else if (CDvdMenuButton* entry = EntryButton(menu)) {
                pre.push_back(If("g12 == 0", "g12 = button;"));
                pre.push_back(If("g12 gt " + std::to_string(menu->GetButtonCount() * 1024),
                                 Set(12, ButtonValue(entry))));
            }
            pre.insert(pre.end(), {If("g12 gt g13", "button = g12;"), Set(12, 0)});
        });
    }

    // A track target carries the button's streams: the place of its audio
    // slot among the used slots (8: none) and of its subpicture stream among
    // the used streams, plus 64 when shown (96: none).
    static void Streams(CDvdMenuButton* button, CDvdTrack* track, int& audio, int& subpicture)
    {
        const int slot = button->GetAudioStream();
        int source = 0;
        audio = 8;
        if (slot >= 0 && slot < CDvdTrack::kAudioSlots && !track->GetAudio(source, slot).IsEmpty()) {
            audio = 0;
            for (int s = 0; s < slot; ++s)
                audio += track->GetAudio(source, s).IsEmpty() ? 0 : 1;
        }
        BOOL shown = FALSE;
        const int stream = button->GetSubpicStream(&shown);
        const auto used = [track](int s) {
            const CPtrList* items = track->GetSubpicList(s);
            return items && !items->IsEmpty();
        };
        subpicture = 96;
        if (stream >= 0 && stream < CDvdTrack::kSubpicStreams && used(stream)) {
            subpicture = shown ? 64 : 0;
            for (int s = 0; s < stream; ++s)
                subpicture += used(s) ? 1 : 0;
        }
    }

    void Buttons()
    {
        Each<CDvdMenu>(0, m_project.GetFirstMenuPosition(), [&](CDvdMenu* menu) {
            const int pgc = m_menuPgc.at(menu);
            int number = 0;
            for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
                auto* button = dynamic_cast<CDvdMenuButton*>(menu->GetNextItem(pos));
                if (!button)
                    continue;
                ++number;
                CDvdTgtProjObj* target = button->GetTarget();
                if (!target)
                    continue;
                int audio = 0;
                int subpicture = 0;
                // A track or a chapter carries the button's stream choice to its title.
                if (dynamic_cast<CDvdTrack*>(target) || dynamic_cast<CDvdTrackMark*>(target))
                    Streams(button, TrackOf(target), audio, subpicture);
                // Entry PGCs made on the way add to the list of PGCs: no reference into it is held.
                std::vector<std::string> command;
                MenuTarget(target, command, true, audio, subpicture);
                m_vmg[pgc - 1].buttons[number] = command;
            }
        });
    }

    void MenuEnds()
    {
        Each<CDvdMenu>(0, m_project.GetFirstMenuPosition(), [&](CDvdMenu* menu) {
            if (CDvdTgtProjObj* end = menu->GetTarget()) {
                // A menu that loops names the button lit.
                std::vector<std::string> post;
                if (end == menu) {
                    post.push_back("g12 = button;");
                    if (menu->GetForcedSelectButton())
                        post.push_back("g12 = g12 or 1;");
                }
                MenuTarget(end, post, false, -1, -1);
                m_vmg[m_menuPgc.at(menu) - 1].post = post;
            }
            // A return to anything but a menu goes up through an entry PGC.
            CDvdTgtProjObj* back = menu->GetReturnTarget();
            if (back && !dynamic_cast<CDvdMenu*>(back))
                EntryPgc(back, 0, 0);
        });
    }

    void TrackEnds()
    {
        int n = 0;
        Each<CDvdTrack>(1, m_project.GetFirstTrackPosition(), [&](CDvdTrack* track) {
            const int titleSet = ++n;
            Pgc& title = m_titleSets[titleSet - 1].title;
            // The return dispatcher: back to the play list that started the title.
            int dispatcher = 0;
            int listNumber = 0;
            Each<CDvdPlayList>(2, m_project.GetFirstPlayListPosition(), [&](CDvdPlayList* list) {
                ++listNumber;
                bool contains = false;
                for (CDvdTgtProjObj* entry : Entries(list))
                    contains = contains || TrackOf(entry) == track;
                if (!contains)
                    return;
                if (!dispatcher)
                    dispatcher = AddVmgPgc();
                m_vmg[dispatcher - 1].pre.push_back(
                    If("g13 == " + std::to_string(listNumber), LinkPgc(m_listPgc.at(list))));
            });
            if (dispatcher) {
                title.post.push_back(Set(10, 0));
                title.post.push_back(If("g13 gt g10", "call vmgm menu " + std::to_string(dispatcher) + " resume 1;"));
            }
            if (CDvdTgtProjObj* end = track->GetTarget())
                TitleTarget(end, title.post, titleSet, true, 0);
            for (CDvdTrackMark* mark : Marks(track))
                if (CDvdTgtProjObj* end = mark->GetTarget())
                    TitleTarget(end, title.cells[ChapterOf(mark)], titleSet, true, ChapterOf(mark));
        });
    }

    void PlayListEnds()
    {
        Each<CDvdPlayList>(2, m_project.GetFirstPlayListPosition(), [&](CDvdPlayList* list) {
            if (CDvdTgtProjObj* end = list->GetTarget()) {
                std::vector<std::string> pre;
                MenuTarget(end, pre, false, -1, -1);
                std::vector<std::string>& entries = m_vmg[m_listPgc.at(list) - 1].pre;
                entries.insert(entries.end(), pre.begin(), pre.end());
            }
        });
    }

    void FirstPlayAndKeys()
    {
        if (CDvdTgtProjObj* first = m_project.GetFirstPlay()) {
            for (int reg = 8; reg <= 15; ++reg)
                m_firstPlay.push_back(Set(reg, 0));
            VmgJump(first, m_firstPlay, true);
        }
        if (CDvdTgtProjObj* title = m_project.GetRemoteCtrl().GetKeyTarget(0)) {
            const int pgc = AddVmgPgc("title");
            std::vector<std::string> pre;
            VmgJump(title, pre, false);
            m_vmg[pgc - 1].pre = pre;
        }
        static const char* const kEntries[6] = {"", "", "subtitle", "audio", "angle", "ptt"};
        for (std::size_t i = 0; i < m_titleSets.size(); ++i) {
            const int titleSet = static_cast<int>(i) + 1;
            for (int key = 1; key < CDvdRemoteCtrl::kKeyCount; ++key) {
                CDvdTgtProjObj* target = m_titleSets[i].track->GetRemoteCtrl().GetKeyTarget(key);
                if (!target)
                    target = m_project.GetRemoteCtrl().GetKeyTarget(key);
                if (!target)
                    continue;
                m_titleSets[i].menus.emplace_back();
                const int pgc = static_cast<int>(m_titleSets[i].menus.size());
                m_titleSets[i].menus.back().entry = kEntries[key];
                std::vector<std::string> post;
                TitleTarget(target, post, titleSet, false, 0);
                m_titleSets[i].menus[pgc - 1].post = post;
                if (key == 1)
                    m_titleSets[i].menus[0].pre.push_back(If("g11 == 0", LinkPgc(pgc)));
            }
        }
    }

    // ---- rows ----

    static std::string Join(const std::vector<std::string>& commands)
    {
        std::string out;
        for (const std::string& c : commands)
            out += (out.empty() ? "" : " ") + c;
        return out;
    }

    static void Put(Rows& rows, const std::string& holder, const Pgc& pgc)
    {
        const auto keep = [&rows](const std::string& key, const std::string& value) {
            if (!value.empty())
                rows[key] = value;
        };
        keep(holder + " entry", pgc.entry);
        keep(holder + " pre", Join(pgc.pre));
        keep(holder + " post", Join(pgc.post));
        for (const auto& [k, commands] : pgc.buttons)
            keep(holder + " button " + std::to_string(k), Join(commands));
        for (const auto& [k, commands] : pgc.cells)
            keep(holder + " cell " + std::to_string(k), Join(commands));
    }

    Rows Collect() const
    {
        Rows rows;
        if (!m_firstPlay.empty())
            rows["fpc"] = Join(m_firstPlay);
        for (std::size_t i = 0; i < m_vmg.size(); ++i)
            Put(rows, "vmgm pgc " + std::to_string(i + 1), m_vmg[i]);
        for (std::size_t t = 0; t < m_titleSets.size(); ++t) {
            const std::string ts = "ts " + std::to_string(t + 1);
            for (std::size_t i = 0; i < m_titleSets[t].menus.size(); ++i)
                Put(rows, ts + " menu pgc " + std::to_string(i + 1), m_titleSets[t].menus[i]);
            Put(rows, ts + " title pgc 1", m_titleSets[t].title);
        }
        return rows;
    }

    CDvdProject& m_project;
    std::vector<std::string> m_firstPlay;
    std::vector<Pgc> m_vmg;
    std::vector<TitleSet> m_titleSets;
    std::map<const CDvdTgtProjObj*, int> m_menuPgc;
    std::map<const CDvdTgtProjObj*, int> m_listPgc;
    std::map<std::tuple<CDvdTgtProjObj*, int, int>, int> m_entries;
    std::map<const CDvdTrackMark*, int> m_dispatch;
    int m_nextDispatch = 1;
};

} // namespace

Rows ExpectedRows(CDvdProject& project)
{
    return Expectation(project).Make();
}

void ExpectCommandTable(CDvdProject& project, const fs::path& videoTs, const fs::path& scratch)
{
    Rows actual;
    std::string error;
    ASSERT_TRUE(DecompiledRows(videoTs, scratch, actual, error)) << error;
    const Rows expected = ExpectedRows(project);
    Rows holders = actual;
    holders.insert(expected.begin(), expected.end());
    for (const auto& [holder, unused] : holders) {
        const auto a = actual.find(holder);
        const auto e = expected.find(holder);
        EXPECT_EQ(a == actual.end() ? "(none)" : a->second, e == expected.end() ? "(none)" : e->second) << holder;
    }
}

} // namespace disccheck
