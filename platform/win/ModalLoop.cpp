#include "platform/win/ModalLoop.h"

namespace {

// Modal loops nest only on their own thread: the count is the thread's.
thread_local int t_depth = 0;

}  // namespace

CModalLoop::CModalLoop()
{
    ++t_depth;
}

CModalLoop::~CModalLoop()
{
    --t_depth;
}

int CModalLoop::Depth()
{
    return t_depth;
}
