#pragma once

#include <string>

/// Progress sink of the library's long operations. A false answer from SetPos asks the
/// running operation to stop; it then ends with VARNEL_USER_INTERRUPT.
class VarnelProgress {
public:
    virtual ~VarnelProgress() = default;
    /// Position 0..100; a negative position leaves the position as it is.
    virtual bool SetPos(int pos) = 0;
    virtual double GetPos() = 0;
    virtual void Message(const std::string& text) = 0;
};

/// Maps 0..100 of one part of the work onto `scale` of the parent's range, starting at
/// the parent's position when the sub-range is made. Works without a parent too.
class VarnelSubProgress final : public VarnelProgress {
public:
    VarnelSubProgress(VarnelProgress* parent, double scale);

    bool SetPos(int pos) override;
    double GetPos() override { return m_pos; }
    void Message(const std::string& text) override;

private:
    VarnelProgress* m_parent;
    double m_scale;
    double m_offset;
    double m_pos = 0.0;
};

/// Moves a finished step's share to its end, so that steps which report nothing (a
/// domain without menus) still advance the caller's range. VARNEL_USER_INTERRUPT when
/// the sink asks to stop there.
int VarnelFinishStep(VarnelProgress& share);
