#pragma once

// Waiting on a network socket that a client library owns (libpq's connection), with a limit, so
// that a peer that stays connected and says nothing cannot hold the program.

namespace SocketWait {

enum class Outcome { Ready, TimedOut };

// Waits at most ms milliseconds until fd has bytes to read, or, with writing, also room to write.
// A closed or failed socket counts as ready: the library's next read reports it.
Outcome Wait(int fd, bool writing, int ms);

}
