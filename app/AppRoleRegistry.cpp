#include "app/AppRoles.h"

// Each window that fills a role adds its creator here when it is built; the
// roles not listed keep their blank.
void RegisterAppRoles()
{
}
