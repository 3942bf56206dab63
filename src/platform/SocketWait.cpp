/*
 * Polls one socket until it is ready, the limit runs out, or poll fails with anything but an
 * interruption.
 */
#include "SocketWait.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>

namespace SocketWait {

Outcome Wait(int fd, bool writing, int ms)
{
    const QDeadlineTimer deadline(ms);
    pollfd p{};
    p.fd = fd;
    p.events = short(POLLIN | (writing ? POLLOUT : 0));
    for (;;) {
        // The remaining time shrinks across interrupted polls, so retries never extend the limit.
        const int n = ::poll(&p, 1, int(deadline.remainingTime()));
        if (n > 0)
            return Outcome::Ready;
        if (n == 0)
            return Outcome::TimedOut;
        if (errno != EINTR)
            return Outcome::Ready;
    }
}

}
