#include "ode_library.h"

#include <ode/ode.h>

namespace kalvor {

namespace {
int s_nUsers = 0;
}

OdeLibrary::OdeLibrary()
{
    if (s_nUsers++ == 0)
        dInitODE2(0);
}

OdeLibrary::~OdeLibrary()
{
    if (--s_nUsers == 0)
        dCloseODE();
}

} // namespace kalvor
