/*
 * Scales a step's own 0..100 onto a slice of its parent's range and passes the parent's stop
 * answer back to the step.
 */
#include "varnel/VarnelProgress.h"

#include "varnel/VarnelError.h"

VarnelSubProgress::VarnelSubProgress(VarnelProgress* parent, double scale)
    : m_parent(parent), m_scale(scale), m_offset(parent ? parent->GetPos() : 0.0)
{
}

bool VarnelSubProgress::SetPos(int pos)
{
    if (pos >= 0)
        m_pos = pos;
    if (!m_parent)
        return true;
    if (pos < 0)
        return m_parent->SetPos(pos);
    // With scale 0.25 and offset 50, position 40 gives 60.5, cut to 60.
    return m_parent->SetPos(static_cast<int>(pos * m_scale + m_offset + 0.5));
}

void VarnelSubProgress::Message(const std::string& text)
{
    if (m_parent)
        m_parent->Message(text);
}

int VarnelFinishStep(VarnelProgress& share)
{
    return share.SetPos(100) ? VARNEL_OK : VARNEL_USER_INTERRUPT;
}
