// Keeping this program and the processes it starts (the web view's) off the
// processor's real-time scheduling.
#pragma once

namespace tavoro::desktop::platform {

// WebKit moves some of its threads (its IPC receiving queue, the web process's
// event dispatcher) to round-robin real-time scheduling wherever the process is
// allowed to. Such a thread spinning on a lock that an ordinary thread holds (the
// allocator's lock, with the main thread holding it) keeps that thread off the
// processor until the kernel's share for ordinary threads (50 ms a second) comes
// round: about a second with nothing drawn, on a machine with two cores. Called
// before the toolkit starts, this takes away the right to it (CAP_SYS_NICE and a
// real-time priority limit above 0) from this process and all it starts; WebKit's
// threads then run at ordinary priority. Best effort: what the system refuses is
// left as it was.
void forgo_realtime_scheduling();

}  // namespace tavoro::desktop::platform
