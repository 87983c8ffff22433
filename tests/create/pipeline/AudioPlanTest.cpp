// The one decision every audio stream of a track or menu goes through: which
// coding the multiplexer gets, and whether the stream is used, extracted or
// converted.

#include "assets/loaders/CAudioInfo.h"
#include "create/pipeline/CBuildStep.h"
#include "varnel/CMuxSession.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An audio stream as the asset reports it.
class StreamInfo : public CAudioInfo {
public:
    // The four values are stored as given and never checked against each other, so a row can pair
    // any format with any check result, such as 96 kHz with a check of 0.
    StreamInfo(int type, int rate, int bits, int dvdCheck) : m_type(type), m_rate(rate), m_bits(bits), m_check(dvdCheck)
    {
    }
    // No asset stands behind the stream, so the plan has to come from the answers below alone.
    CAsset* GetAsset() const override { return nullptr; }
    int CheckDvdAudio(int) override { return m_check; }
    // Fixed for every row, unlike the result of CheckDvdAudio, so no row tests a different answer
    // here.
    int CheckLayer2At44100(int) override { return 330; }
    int GetStreamCount() override { return 1; }
    int GetChannels(int) override { return 2; }
    int GetType(int) override { return m_type; }
    std::int64_t GetSampleCount(int) override { return 1000; }
    int GetSampleRate(int) override { return m_rate; }
    double GetBitRate(int) override { return 192.0; }
    int GetBitsPerSample(int) override { return m_bits; }
    // Both outputs are set, so a caller never reads an unassigned id.
    void GetStreamIds(int, int& id, int& subId) override { id = subId = -1; }

private:
    int m_type, m_rate, m_bits, m_check;
};

} // namespace

TEST(AudioPlan, CodingAndWayOfEveryKindOfStream)
{
    using Plan = CBuildAudioPlan;
    // Rows are filled by position, and type, rate, bits and check are all int, so two swapped
    // values would still compile. A check of 0 does not settle the action: 48 kHz 16-bit LPCM is
    // used or extracted, while 96 kHz or 24-bit LPCM with the same 0 is converted to MPEG audio.
    struct Row {
        const char* name;
        int type, rate, bits, check;
        // Separates USE_SOURCE from EXTRACT: 16-bit 48 kHz LPCM is used directly when false and
        // extracted when true. Converted rows occur with both values.
        bool insideMpeg;
        // When status is kBadAudioType the other results are still compared: USE_SOURCE, muxType 0
        // and an empty extension, even with insideMpeg true.
        int status, action, muxType;
        std::u16string extension;
    } rows[] = {
        {"MPEG audio file at 48 kHz", 0x14800, 48000, 0, 0, false, 0, Plan::USE_SOURCE, CMuxSession::AUDIO_MPEG, u"mpa"},
        {"MPEG audio file at 44.1 kHz", 0x14800, 44100, 0, 331, false, 0, Plan::CONVERT, CMuxSession::AUDIO_MPEG,
         u"mpa"},
        {"AC-3 file at 48 kHz", 0x2800, 48000, 0, 0, false, 0, Plan::USE_SOURCE, CMuxSession::AUDIO_AC3, u"ac3"},
        {"16-bit 48 kHz WAVE", 0x1800, 48000, 16, 0, false, 0, Plan::USE_SOURCE, CMuxSession::AUDIO_LPCM, u"wav"},
        {"44.1 kHz WAVE", 0x1800, 44100, 16, 331, false, 0, Plan::CONVERT, CMuxSession::AUDIO_MPEG, u"mpa"},
        {"96 kHz LPCM the checks accept", 0x1800, 96000, 16, 0, false, 0, Plan::CONVERT, CMuxSession::AUDIO_MPEG,
         u"mpa"},
        {"24-bit 48 kHz LPCM in a program stream", 0x1800, 48000, 24, 0, true, 0, Plan::CONVERT,
         CMuxSession::AUDIO_MPEG, u"mpa"},
        {"16-bit LPCM in a program stream", 0x1800, 48000, 16, 0, true, 0, Plan::EXTRACT, CMuxSession::AUDIO_LPCM,
         u"wav"},
        {"AC-3 at 48 kHz in a program stream", 0x2800, 48000, 0, 0, true, 0, Plan::EXTRACT, CMuxSession::AUDIO_AC3,
         u"ac3"},
        {"AC-3 at 44.1 kHz in a program stream", 0x2800, 44100, 0, 331, true, 0, Plan::CONVERT,
         CMuxSession::AUDIO_MPEG, u"mpa"},
        {"another coding", 0x8800, 48000, 0, 0, false, CBuildStep::kBadAudioType, Plan::USE_SOURCE, 0, u""},
        {"no coding at all", 0, 48000, 0, 0, true, CBuildStep::kBadAudioType, Plan::USE_SOURCE, 0, u""},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure, since all rows share the same assertions.
        SCOPED_TRACE(row.name);
        StreamInfo info(row.type, row.rate, row.bits, row.check);
        const CBuildAudioPlan plan = PlanAudioStream(&info, 0, row.insideMpeg);
        // EXPECT rather than ASSERT lets the remaining fields and rows run after a mismatch.
        EXPECT_EQ(plan.status, row.status);
        EXPECT_EQ(plan.action, row.action);
        EXPECT_EQ(plan.muxType, row.muxType);
        EXPECT_EQ(std::u16string(plan.extension), row.extension);
    }
}
