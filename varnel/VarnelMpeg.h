#pragma once
// The program's side of the MPEG libraries: the callback lookup through which
// they find the allocator and the message sinks, the message buffer holding
// their last error text, the progress target through which a running library
// call can be stopped, and the still and motion video encoders.
//
// The message buffer and the progress target belong to the calling thread, so
// an encode on one thread never reports into a multiplex on another.

#include <cstdint>
#include <string>

class CD3DFrameSource;

/// Receives the libraries' progress. Answering false stops the work: the
/// library call then ends with VARNEL_USER_INTERRUPT. The build passes its step.
class VarnelEncodeProgress {
public:
    virtual ~VarnelEncodeProgress() = default;
    /// position 0..100; text: UTF-8, or null when there is none.
    virtual bool CanContinue(int position, const char* text) = 0;
};

/// Size of the message buffer, its terminating zero included.
inline constexpr int VARNEL_MESSAGE_SIZE = 4096;

/// The service `name` (exact, case-sensitive): "malloc", "free", "err_printf",
/// "prg_printf"; null for "wrn_printf" and "inf_printf"; any other name prints
/// "NotInitialized: <name>" to the standard output and gives null.
void* VarnelGetCallback(const char* name);
/// The last error text a library left on this thread ("" when none).
const char* VarnelGetLastMessage();
/// Empties this thread's message buffer.
void VarnelClearLastMessage();
/// Makes `target` this thread's progress target (null: none); returns the old one.
VarnelEncodeProgress* VarnelSetProgressTarget(VarnelEncodeProgress* target);

/// Encodes one picture into an MPEG-2 video elementary stream file at `path`
/// (UTF-8): a single closed I-picture that fits the decoder buffer. `image` is
/// 720 x 576 (PAL) or 720 x 480 pixels of 32 bits, bottom-up (the first row in
/// memory is the bottom line). 0, VARNEL_NULL_PTR, VARNEL_OUT_OF_MEMORY when
/// the encoder or the file cannot be made or a frame fails, VARNEL_MUX_ERROR
/// when the output cannot be attached, VARNEL_WRITE_FILE_FAILURE when the file
/// could not be completed.
int VarnelEncodeStill(const std::uint8_t* image, bool pal, bool wide, const char* path);
/// Encodes every frame of `source` (top row first, 2880 bytes a row). Codes as
/// above, plus VARNEL_USER_INTERRUPT when `progress` says stop and the
/// source's own failure (VARNEL_INTERNAL_ERROR) when a frame cannot be read.
int VarnelEncodeFrames(CD3DFrameSource* source, bool pal, bool wide, const char* path,
                       VarnelEncodeProgress* progress);
