#pragma once
// What a thread has handled, for idle work: an idle loop does its idle work
// once after the thread handled something (a posted or sent message, a timer,
// a user's input), not on every wake-up of its loop.

namespace msgcore {

/// Counts, for the calling thread, the messages served from its queue, the
/// timers fired and the input events (keys, mouse, wheel, focus, activation,
/// drops, closing) it received. Only changes of the count mean anything.
unsigned long MessageActivity();
/// Of that count, the messages other threads sent or posted to the calling
/// thread (a worker's reports): work that follows each of the thread's own
/// events need not follow each of these.
unsigned long OtherThreadActivity();

/// Whether messages posted or sent to the calling thread wait to be served:
/// work that must follow everything already asked for (what the end of a
/// drag posted) waits until there are none.
bool MessagesWaiting();

}  // namespace msgcore
