/*
 * Owns the worlds and turns elapsed time into fixed steps run on them together. Advance works only
 * after Start; it banks the time in m_owed, runs the whole steps it covers and carries the
 * remainder over. The two clock values are kept here and copied to the worlds on creation and on
 * change. The stepping flag keeps Advance and Restart from running inside a step.
 */
#include "universe.h"

#include "world.h"

#include <cmath>

namespace kalvor {

Universe::Universe() = default;

Universe::~Universe()
{
    // All worlds are marked before the first one is destroyed.
    for (auto& world : m_worlds)
        world->SetUnloading();
    m_worlds.clear();
}

float Universe::GetConstant(int nId)
{
    switch (nId) {
    case KALVOR_CONST_STEP_SECONDS:
        return float(kStepSeconds);
    case KALVOR_CONST_KILL_HEIGHT:
        return float(kKillHeight);
    case KALVOR_CONST_STANDARD_GRAVITY:
        return 9.80665f;
    case KALVOR_CONST_MAX_STEPS:
        return float(kMaxStepsPerAdvance);
    case KALVOR_CONST_PI:
        return 3.14159265f;
    default:
        return 0.0f;
    }
}

IWorld* Universe::CreateWorld()
{
    auto world = std::make_unique<World>();
    // A world whose ODE parts could not be created is dropped here and never joins the list.
    if (!world->OdeWorld() || !world->Space())
        return nullptr;
    world->SetClocks(m_nTimeMs, m_nTargetMs);
    m_worlds.push_back(std::move(world));
    return m_worlds.back().get();
}

IWorld* Universe::GetWorld(int i)
{
    if (i < 0 || i >= int(m_worlds.size()))
        return nullptr;
    return m_worlds[size_t(i)].get();
}

void Universe::Stop()
{
    m_bRunning = false;
    // Time left over from before the stop must not run after the next Start.
    m_owed = 0;
}

void Universe::Advance(float fSeconds)
{
    if (!m_bRunning || m_bStepping || !std::isfinite(fSeconds) || fSeconds <= 0.0f)
        return;
    m_owed += fSeconds;
    // The tolerance keeps Advance(0.01f) at one step despite float rounding.
    int steps = int(std::floor(m_owed / kStepSeconds + 1e-4));
    if (steps > kMaxStepsPerAdvance) {
        steps = kMaxStepsPerAdvance;
        // Drops the backlog: Advance(0.5f) asks for 50 steps, runs 10 and forgets the rest, so a
        // slow frame cannot pile up work for later ones.
        m_owed = 0;
    } else {
        // 0.025 s runs two steps and keeps 0.005. The floor at zero is for the tolerance, which
        // can grant a step slightly before it is fully owed.
        m_owed = std::max(0.0, m_owed - steps * kStepSeconds);
    }
    m_bStepping = true;
    for (int s = 0; s < steps; ++s) {
        // A removal callback may create worlds: index, do not iterate.
        for (size_t w = 0; w < m_worlds.size(); ++w)
            m_worlds[w]->Step(kStepSeconds, kKillHeight);
        ++m_nSteps;
    }
    m_bStepping = false;
}

void Universe::SetTimeMs(int nMs)
{
    m_nTimeMs = nMs;
    for (auto& world : m_worlds)
        world->SetClocks(m_nTimeMs, m_nTargetMs);
}

void Universe::SetTargetTimeMs(int nMs)
{
    m_nTargetMs = nMs;
    for (auto& world : m_worlds)
        world->SetClocks(m_nTimeMs, m_nTargetMs);
}

void Universe::Restart()
{
    // A callback during a step must not reset worlds that are still being stepped.
    if (m_bStepping)
        return;
    m_owed = 0;
    for (size_t w = 0; w < m_worlds.size(); ++w)
        if (!m_worlds[w]->Restart())
            m_channel.Print(0xFFFFFF00u, "Kalvor: world %d has no ground", int(w));
}

int Universe::GetBodyCount()
{
    int n = 0;
    for (auto& world : m_worlds)
        n += world->BodyCount();
    return n;
}

int Universe::GetGeometryCount()
{
    int n = 0;
    for (auto& world : m_worlds)
        n += world->GetGeometryCount();
    return n;
}

} // namespace kalvor

extern "C" IUniverse* GetKalvorUniverse()
{
    // Destroyed as the library unloads; worlds then end without callbacks.
    static kalvor::Universe s_universe;
    return &s_universe;
}
