// Kept frames: a device that keeps them records each frame's steps and, when
// it presents, draws and presents only where the frame differs from the one
// the back buffer holds. Pixels outside those rectangles would come out the
// same: every step that touches them is the same step, in the same place of
// the frame, as last time.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Private.h"

#include <algorithm>

using namespace d3d8_detail;

namespace {

// Past this many separate rectangles the whole frame is drawn instead.
constexpr std::size_t kMaxRects = 16;
// How far ahead a step gone from or new in a frame is looked for.
constexpr std::size_t kLookAhead = 8;

bool SameCommand(const FrameCommand& a, const FrameCommand& b)
{
    if (a.kind != b.kind || !(a.bounds == b.bounds))
        return false;
    switch (a.kind) {
    case FrameCommand::Kind::Clear: return a.colour == b.colour;
    case FrameCommand::Kind::Draw: return a.draw == b.draw || SameDraw(*a.draw, *b.draw);
    case FrameCommand::Kind::Text:
        return a.text.x == b.text.x && a.text.y == b.text.y && a.text.colour == b.text.colour &&
               (a.text.coverage == b.text.coverage || *a.text.coverage == *b.text.coverage);
    }
    return false;
}

// The pixels of r outside cut, as up to four rectangles added to out.
void Subtract(const PixelRect& r, const PixelRect& cut, std::vector<PixelRect>& out)
{
    if (!r.Intersects(cut)) {
        out.push_back(r);
        return;
    }
    const long long y0 = std::max(r.y0, cut.y0), y1 = std::min(r.y1, cut.y1);
    if (r.y0 < cut.y0)
        out.push_back(PixelRect{r.x0, r.y0, r.x1, cut.y0});
    if (cut.y1 < r.y1)
        out.push_back(PixelRect{r.x0, cut.y1, r.x1, r.y1});
    if (r.x0 < cut.x0)
        out.push_back(PixelRect{r.x0, y0, cut.x0, y1});
    if (cut.x1 < r.x1)
        out.push_back(PixelRect{cut.x1, y0, r.x1, y1});
}

// Adds the pixels of r to rects, which never overlap (a pixel in two would
// be drawn twice). Overlapping rectangles become their box where
// that draws little more than the two (a button and where it moved to);
// otherwise only what is new is added, in pieces (lines crossing the frame
// stay lines rather than becoming the frame).
void AddDamage(std::vector<PixelRect>& rects, PixelRect r)
{
    if (r.Empty())
        return;
    // Each merge takes one rectangle out of rects, so this ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            const PixelRect& have = rects[i];
            if (!have.Intersects(r))
                continue;
            const PixelRect box = r.United(have);
            const long long both = r.Area() + have.Area() - r.Intersected(have).Area();
            if (box.Area() <= both + both / 2) {
                r = box;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
            }
        }
    }
    std::vector<PixelRect> pieces{r}, rest;
    for (const PixelRect& have : rects) {
        rest.clear();
        for (const PixelRect& piece : pieces)
            Subtract(piece, have, rest);
        pieces.swap(rest);
    }
    rects.insert(rects.end(), pieces.begin(), pieces.end());
}

void Execute(const FrameCommand& command, PixelStore::Pixels& pixels, long long width, const PixelRect& clip)
{
    switch (command.kind) {
    case FrameCommand::Kind::Clear: {
        const PixelRect area = command.bounds.Intersected(clip);
        if (area.Empty())
            return;
        for (long long y = area.y0; y < area.y1; ++y)
            std::fill(pixels.begin() + y * width + area.x0, pixels.begin() + y * width + area.x1, command.colour);
        return;
    }
    case FrameCommand::Kind::Draw: ExecuteDraw(*command.draw, pixels, clip); return;
    case FrameCommand::Kind::Text: ExecuteText(command.text, pixels, width, clip); return;
    }
}

}  // namespace

bool d3d8_detail::RecordingFrame(const DeviceState& state)
{
    return state.frames && state.target == state.backBuffer;
}

void d3d8_detail::RecordFrameCommand(DeviceState& state, FrameCommand command)
{
    state.frames->pending.push_back(std::move(command));
}

void d3d8_detail::ForgetShownFrame(DeviceState& state)
{
    if (!state.frames)
        return;
    state.frames->shown.clear();
    state.frames->shownValid = false;
}

void d3d8_detail::FlushFrame(DeviceState& state)
{
    if (!state.frames || !state.backBuffer)
        return;
    FrameRecord& record = *state.frames;
    if (record.pending.empty()) {
        // Nothing drawn since: the back buffer holds the frame already.
        record.lastDrawn.clear();
        record.lastWhole = !record.shownValid;
        return;
    }
    PixelStore& store = state.backBuffer->Store();
    const long long width = store.Width(), height = store.Height();
    const PixelRect whole{0, 0, width, height};
    std::vector<PixelRect> damage;
    // Pixels left alone keep the last frame's values: right only when the
    // frame starts by clearing the whole buffer, so nothing it draws
    // depends on what was there before.
    bool all = !record.shownValid || record.pending.front().kind != FrameCommand::Kind::Clear || !(record.pending.front().bounds == whole);
    if (!all) {
        // The two frames' steps are paired in order, equal with equal; an
        // unpaired step on either side is drawn again where it reaches.
        // A step gone or new is passed over by looking a few steps ahead.
        const std::vector<FrameCommand>& now = record.pending;
        const std::vector<FrameCommand>& was = record.shown;
        const auto add = [&](const FrameCommand& command) {
            if (command.kind == FrameCommand::Kind::Draw)
                for (const PixelRect& part : DrawParts(*command.draw))
                    AddDamage(damage, part.Intersected(whole));
            else
                AddDamage(damage, command.bounds.Intersected(whole));
            long long area = 0;
            for (const PixelRect& r : damage)
                area += r.Area();
            all = all || damage.size() > kMaxRects || 2 * area > width * height;
        };
        std::size_t i = 0, j = 0;
        while ((i < now.size() || j < was.size()) && !all) {
            if (i < now.size() && j < was.size() && SameCommand(now[i], was[j])) {
                ++i;
                ++j;
                continue;
            }
            std::size_t gone = 0, added = 0;
            for (std::size_t k = 1; k <= kLookAhead && gone == 0 && added == 0; ++k) {
                if (i < now.size() && j + k < was.size() && SameCommand(now[i], was[j + k]))
                    gone = k;
                else if (j < was.size() && i + k < now.size() && SameCommand(now[i + k], was[j]))
                    added = k;
            }
            if (gone == 0 && added == 0) {
                // Changed in place (or one side is at its end).
                gone = j < was.size() ? 1 : 0;
                added = i < now.size() ? 1 : 0;
            }
            for (; gone > 0; --gone)
                add(was[j++]);
            for (; added > 0; --added)
                add(now[i++]);
        }
    }
    if (all) {
        damage.assign(1, whole);
    }
    store.Modify([&](PixelStore::Pixels& pixels) {
        for (const PixelRect& clip : damage)
            for (const FrameCommand& command : record.pending)
                if (command.bounds.Intersects(clip))
                    Execute(command, pixels, width, clip);
    });
    record.lastDrawn = damage;
    record.lastWhole = all;
    record.shown = std::move(record.pending);
    record.pending.clear();
    record.shownValid = true;
}

void D3DKeepFrames(IDirect3DDevice8* device, bool on)
{
    if (!device)
        return;
    DeviceState& state = device->State();
    if (on && !state.frames)
        state.frames = std::make_unique<FrameRecord>();
    if (!on && state.frames) {
        FlushFrame(state);
        state.frames.reset();
    }
}

std::vector<RECT> D3DTestLastDrawnRects(IDirect3DDevice8* device)
{
    std::vector<RECT> rects;
    if (!device || !device->State().frames)
        return rects;
    for (const PixelRect& r : device->State().frames->lastDrawn)
        rects.push_back(RECT{LONG(r.x0), LONG(r.y0), LONG(r.x1), LONG(r.y1)});
    return rects;
}
