// The input script of headless runs: user events at timer tick numbers,
// for example "10:key=F2;30:size=800x600;35:drag=700x500;60:close".
#ifndef VOK_WIN32_INPUT_SCRIPT_H
#define VOK_WIN32_INPUT_SCRIPT_H

#include <cstdint>
#include <string>
#include <vector>

namespace vok::win32 {

enum class ScriptAction {
  Key,        // WM_KEYDOWN then WM_KEYUP with `key`
  Size,       // WM_SIZE SIZE_RESTORED to width x height, no drag
  DragBegin,  // WM_ENTERSIZEMOVE, then the first step of a drag
  DragStep,   // one WM_SIZE of a drag
  DragEnd,    // the last WM_SIZE of a drag, then WM_EXITSIZEMOVE
  Minimize,
  Restore,
  Maximize,
  Close,  // WM_CLOSE posted to the main window
  LButtonDown,
  LButtonUp,
};

struct ScriptEvent {
  uint64_t tick = 0;
  ScriptAction action = ScriptAction::Close;
  unsigned key = 0;
  int width = 0;
  int height = 0;
  int step = 0;  // drags: 1 .. kDragSteps
  int number = 0;    // 1-based place of the event in the script
  std::string text;  // the event as written, for messages
};

// How many ticks a drag spans: its steps come before ticks N .. N+kDragSteps-1.
inline constexpr int kDragSteps = 4;

// Parses a script into events in tick order (events of one tick keep their
// order). False with a message naming the faulty event on a malformed script
// or on an event whose tick is before the one written before it.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* out, std::string* error);

// The virtual-key code of a key name ("F2", "Home", "Esc") or number ("65",
// "0x41"); 0 when unknown.
unsigned KeyCodeFromName(const std::string& name);

}  // namespace vok::win32

#endif  // VOK_WIN32_INPUT_SCRIPT_H
