/*
 * Gives its owner a debug output channel that can be called whether or not a sink is attached.
 */
#pragma once

#include "Kalvor.h"

#include <functional>

namespace kalvor {

class DebugChannel : public IDebugChannel {
public:
    // onReset switches the owner's debug options off.
    explicit DebugChannel(std::function<void()> onReset = {}) : m_onReset(std::move(onReset)) {}
    virtual ~DebugChannel() = default;

    void Reset() override;
    void SetSink(IDebugSink* pSink) override { m_pSink = pSink; }
    IDebugSink* GetSink() override { return m_pSink; }

    // Null-safe output helpers.
    void Line(const float* a, const float* b, uint32_t colour);
    void Cross(const float* centre, float size, uint32_t colour);
    // The attribute counts the implicit this as argument 1, so format is 3 and the variadic values
    // start at 4.
    void Print(uint32_t colour, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    // Not owned: nothing here deletes it, so it must stay alive while attached.
    IDebugSink* m_pSink = nullptr;
    std::function<void()> m_onReset;
};

} // namespace kalvor
