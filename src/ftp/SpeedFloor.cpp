#include "SpeedFloor.h"

namespace {

// Samples closer than this are not kept: a 30 s window would otherwise hold one per poll.
constexpr qint64 SampleMs = 100;

}

SpeedFloor::SpeedFloor(qint64 bytesPerSecond, int secs)
    : m_windowBytes(bytesPerSecond * secs), m_windowMs(qint64(secs) * 1000)
{
}

bool SpeedFloor::TooSlow(qint64 ms, qint64 bytes)
{
    if (m_windowBytes <= 0 || m_windowMs <= 0)
        return false;
    if (ms - m_samples.back().ms >= SampleMs)
        m_samples.push_back({ms, bytes});
    // The oldest sample kept is the last one at or before the window's start.
    const qint64 start = ms - m_windowMs;
    while (m_samples.size() > 1 && m_samples[1].ms <= start)
        m_samples.pop_front();
    const Sample& first = m_samples.front();
    return first.ms <= start && bytes - first.bytes < m_windowBytes;
}
