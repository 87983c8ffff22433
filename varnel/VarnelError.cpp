#include "varnel/VarnelError.h"

const std::string& VarnelErrorName(int code, std::string& text)
{
    switch (code) {
#define VARNEL_NAME_CASE(value, name) \
    case (value): text = #name; return text;
        VARNEL_ERROR_TABLE(VARNEL_NAME_CASE)
#undef VARNEL_NAME_CASE
    default:
        break;
    }
    text = "Unknown Error: " + std::to_string(code);
    return text;
}
