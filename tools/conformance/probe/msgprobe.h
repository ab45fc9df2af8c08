// msgprobe.h - the window-message probe: a scripted run of one window (create,
// show, posted messages, timers, resize, minimize and restore, posted mouse
// and command messages, a message box, close, destroy, quit) that
// logs every message its window procedure receives, every message the loop
// takes, and every timer callback, with their arguments. The same source runs
// on the platform and on this project's window system.
#ifndef VOK_CONFORMANCE_MSGPROBE_H
#define VOK_CONFORMANCE_MSGPROBE_H

#include <windows.h>

#include <string>
#include <vector>

namespace conformance {

// Runs the script; every log line is appended to `log`. False when a step
// failed (the log says which).
bool RunMessageProbe(std::vector<std::string>& log);

// The message's name (WM_...), or its number in hex.
std::string MessageName(UINT msg);

// Arranges for the next message box to be answered without a user; where a
// message box never waits (a headless window system) this does nothing.
void ArrangeMessageBoxDismissal();

}  // namespace conformance

#endif  // VOK_CONFORMANCE_MSGPROBE_H
