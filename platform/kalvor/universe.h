#pragma once

#include "Kalvor.h"
#include "debug_channel.h"
#include "ode_library.h"

#include <memory>
#include <vector>

namespace kalvor {

class World;

constexpr double kStepSeconds = 0.01;
constexpr int kMaxStepsPerAdvance = 10;
constexpr double kKillHeight = -50.0;

// The universe: worlds stepped together at a fixed rate. GetKalvorUniverse hands out the
// process's one instance; tests may make their own.
class Universe : public IUniverse, public IUniverseControl, public IUniverseStats {
public:
    Universe();
    virtual ~Universe();
    Universe(const Universe&) = delete;
    Universe& operator=(const Universe&) = delete;

    // IUniverse
    IDebugChannel* GetDebugChannel() override { return &m_channel; }
    float GetConstant(int nId) override;
    IWorld* CreateWorld() override;
    int GetWorldCount() override { return int(m_worlds.size()); }
    void Stop() override;
    void Advance(float fSeconds) override;
    IWorld* GetWorld(int i) override;
    void Start() override { m_bRunning = true; }
    void SetTimeMs(int nMs) override;
    void SetTargetTimeMs(int nMs) override;

    // IUniverseControl
    void Restart() override;

    // IUniverseStats
    int GetBodyCount() override;
    int GetGeometryCount() override;

    // Fixed steps run so far.
    long long StepCount() const { return m_nSteps; }

private:
    OdeLibrary m_ode;
    DebugChannel m_channel;
    std::vector<std::unique_ptr<World>> m_worlds;
    bool m_bRunning = false;
    bool m_bStepping = false;
    double m_owed = 0;
    long long m_nSteps = 0;
    int m_nTimeMs = 0;
    int m_nTargetMs = 0;
};

} // namespace kalvor
