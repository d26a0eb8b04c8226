/*
 * Forwards debug lines, crosses and formatted text to the attached sink, and drops them while none
 * is set.
 */
#include "debug_channel.h"

#include <cstdarg>
#include <cstdio>

namespace kalvor {

void DebugChannel::Reset()
{
    // Detached before the callback runs, so the callback already finds no sink.
    m_pSink = nullptr;
    if (m_onReset)
        m_onReset();
}

void DebugChannel::Line(const float* a, const float* b, uint32_t colour)
{
    if (m_pSink)
        m_pSink->DrawLine(a, b, colour);
}

void DebugChannel::Cross(const float* centre, float size, uint32_t colour)
{
    if (m_pSink)
        m_pSink->DrawCross(centre, size, colour);
}

void DebugChannel::Print(uint32_t colour, const char* format, ...)
{
    if (!m_pSink)
        return;
    // Longer text is cut to 255 characters plus the terminator.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_pSink->PrintLine(text, colour, 0);
}

} // namespace kalvor
