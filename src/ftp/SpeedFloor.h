#pragma once

#include <QtGlobal>

#include <deque>

// Tells a transfer that stays under a floor rate: too slow once fewer than bytesPerSecond × secs
// bytes arrived in the last secs seconds. The wait for the first byte counts as well, so a server
// that never sends is caught like one that trickles. A floor or time of 0 watches nothing.
class SpeedFloor {
public:
    SpeedFloor() = default;
    SpeedFloor(qint64 bytesPerSecond, int secs);

    // The bytes received by ms milliseconds after the start (calls in time order).
    bool TooSlow(qint64 ms, qint64 bytes);

private:
    struct Sample {
        qint64 ms;
        qint64 bytes;
    };

    qint64 m_windowBytes = 0;
    qint64 m_windowMs = 0;
    std::deque<Sample> m_samples{{0, 0}};
};
