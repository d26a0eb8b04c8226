/*
 * Merges two contact surfaces into the one used where they meet, and supplies a starting surface.
 * The merge first combines the fields without regard to flags, then corrects those whose flag only
 * one side has set.
 */
#include "surface.h"

#include <algorithm>
#include <cstring>

namespace kalvor {

SurfaceParams CombineSurfaces(const SurfaceParams& a, const SurfaceParams& b)
{
    SurfaceParams s;
    std::memset(&s, 0, sizeof s);
    s.mode = a.mode | b.mode;
    s.mu = std::min(a.mu, b.mu);
    s.mu2 = std::min(a.mu2, b.mu2);
    s.rho = std::min(a.rho, b.rho);
    s.rho2 = std::min(a.rho2, b.rho2);
    s.rhoN = std::min(a.rhoN, b.rhoN);
    s.soft_erp = std::min(a.soft_erp, b.soft_erp);
    s.bounce = std::max(a.bounce, b.bounce);
    s.bounce_vel = std::max(a.bounce_vel, b.bounce_vel);
    s.soft_cfm = std::max(a.soft_cfm, b.soft_cfm);
    // Surface motions add up, so two moving surfaces both contribute.
    s.motion1 = a.motion1 + b.motion1;
    s.motion2 = a.motion2 + b.motion2;
    s.motionN = a.motionN + b.motionN;
    s.slip1 = std::max(a.slip1, b.slip1);
    s.slip2 = std::max(a.slip2, b.slip2);
    // A flag set on one side only takes the value of the side that set it.
    auto only = [&](int flag, dReal SurfaceParams::*field) {
        // With mu2 = 0.5 flagged on a and an unflagged 0 on b, the minimum above would give 0;
        // this puts 0.5 back. With both flags set the combined value stands.
        if ((a.mode & flag) && !(b.mode & flag))
            s.*field = a.*field;
        else if ((b.mode & flag) && !(a.mode & flag))
            s.*field = b.*field;
    };
    only(dContactMu2, &SurfaceParams::mu2);
    only(dContactBounce, &SurfaceParams::bounce);
    only(dContactBounce, &SurfaceParams::bounce_vel);
    only(dContactSoftERP, &SurfaceParams::soft_erp);
    only(dContactSoftCFM, &SurfaceParams::soft_cfm);
    only(dContactSlip1, &SurfaceParams::slip1);
    only(dContactSlip2, &SurfaceParams::slip2);
    return s;
}

SurfaceParams InitialDefaultSurface()
{
    SurfaceParams s;
    std::memset(&s, 0, sizeof s);
    // Makes mu a coefficient scaled by the normal force instead of a fixed force limit.
    s.mode = dContactApprox1;
    s.mu = 1.0;
    return s;
}

} // namespace kalvor
