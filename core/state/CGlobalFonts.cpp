// The shared interface fonts and the pane background brush.
#include "core/state/CGlobal.h"

#include "platform/gdi/CGdiObject.h"

CFont* CGlobal::GetFont(int face, int size, bool bold, bool underline)
{
    // One key per face, size, weight and underline; callers use faces 0-4 and
    // sizes 8-12, so the keys never meet.
    int key = size + face * 100;
    if (bold)
        key = -key;
    if (underline)
        key *= 2;

    std::lock_guard<std::mutex> lock(m_fontLock);
    std::unique_ptr<CFont>& slot = m_fonts[key];
    if (slot)
        return slot.get();

    LOGFONT log;
    const char16_t* name = face == 0 ? u"Courier" : face == 4 ? u"Tahoma" : u"Arial";
    for (int i = 0; name[i] != 0 && i < LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = name[i];
    log.lfHeight = size * 10;  // tenths of a point, turned into pixels for the screen
    log.lfWeight = bold ? 700 : 400;
    log.lfUnderline = underline ? 1 : 0;
    auto font = std::make_unique<CFont>();
    font->CreatePointFontIndirect(&log);
    slot = std::move(font);
    return slot.get();
}

HBRUSH CGlobal::GetBkBrush()
{
    std::lock_guard<std::mutex> lock(m_fontLock);
    if (!m_bkBrush)
        m_bkBrush = std::make_unique<CBrush>(m_themeColors[0]);
    return static_cast<HBRUSH>(m_bkBrush->GetSafeHandle());
}
