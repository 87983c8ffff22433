/*
 * Lets CGlobal replace a dying current tag according to its parent kind.
 */
#include "core/state/CDvdKindTag.h"

#include "core/state/CGlobal.h"

CDvdKindTag::~CDvdKindTag()
{
    // Members are still alive here, so CGlobal can call GetParentKind.
    CGlobal::Instance().ReplaceCurrentObject(this);
}

int CDvdKindTag::GetParentKind() const
{
    switch (m_kind) {
    case 2:
    case 3:
    case 4:
        return 1;
    case 6:
    case 8:
        return 5;
    default:
        return 0;
    }
}
