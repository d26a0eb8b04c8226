#include "ode_library.h"

#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>

namespace kalvor {

namespace {

int s_nUsers = 0;
bool s_bMessageShown = false;

// ODE's solver messages are warnings (a near-singular step); show the first, then be quiet.
void OnOdeMessage(int nNumber, const char* pszFormat, va_list args)
{
    if (s_bMessageShown)
        return;
    s_bMessageShown = true;
    std::fprintf(stderr, "Kalvor: ODE message %d: ", nNumber);
    std::vfprintf(stderr, pszFormat, args);
    std::fprintf(stderr, " (further ODE messages are not shown)\n");
}

} // namespace

OdeLibrary::OdeLibrary()
{
    if (s_nUsers++ == 0) {
        dInitODE2(0);
        dSetMessageHandler(OnOdeMessage);
    }
}

OdeLibrary::~OdeLibrary()
{
    if (--s_nUsers == 0)
        dCloseODE();
}

} // namespace kalvor
