/*
 * Stores the code and takes over the text by move.
 */
#include "platform/imaging/PLTextException.h"

#include <utility>

PLTextException::PLTextException(int code, std::string text)
    : m_code(code)
    , m_text(std::move(text))
{
}
