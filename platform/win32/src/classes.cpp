// Window classes, the standard cursors and icons, and the module handle.
#include <strings.h>

#include <vok_platform.h>

#include "state.h"

namespace vok::win32 {

// A class is named by a string or by its atom in the low word of the pointer.
const WindowClass* FindClass(LPCSTR name) {
  Platform& p = State();
  uintptr_t raw = reinterpret_cast<uintptr_t>(name);
  for (const WindowClass& c : p.classes) {
    if (raw != 0 && raw <= 0xFFFF) {
      if (c.atom == raw) return &c;
    } else if (name != nullptr && strcasecmp(c.name.c_str(), name) == 0) {
      return &c;
    }
  }
  return nullptr;
}

}  // namespace vok::win32

using namespace vok::win32;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (VokPlatform_ShouldFail("RegisterClassExA")) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // A bad record: no record, the wrong size, no procedure, negative extra
  // bytes, or no name.
  uintptr_t nameRaw = wc ? reinterpret_cast<uintptr_t>(wc->lpszClassName) : 0;
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpfnWndProc == nullptr || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0 || nameRaw <= 0xFFFF || wc->lpszClassName[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FindClass(wc->lpszClassName) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  Platform& p = State();
  if (p.nextAtom == 0) {  // every atom of the range handed out
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  WindowClass c;
  c.atom = p.nextAtom++;
  c.name = wc->lpszClassName;
  c.record = *wc;
  c.record.lpszClassName = nullptr;  // the caller's string need not outlive the call
  c.record.lpszMenuName = nullptr;
  p.classes.push_back(std::move(c));
  return p.classes.back().atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
  Platform& p = State();
  const WindowClass* c = FindClass(className);
  if (c == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& [id, w] : p.windows) {
    if (strcasecmp(w->className.c_str(), c->name.c_str()) == 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  p.classes.erase(p.classes.begin() + (c - p.classes.data()));
  return TRUE;
}

// The standard cursors and icons are shared objects; only their identity
// matters here.
static HICON StockHandle(LPCSTR name, uintptr_t first, uintptr_t last) {
  static char stock[64];
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id < first || id > last) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HICON>(&stock[id - first]);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr) {  // the program has no cursor resources
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return StockHandle(name, 32512, 32512 + 31);
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance != nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  static char icons[16];
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id < 32512 || id >= 32512 + sizeof(icons)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HICON>(&icons[id - 32512]);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  static char module;
  if (name != nullptr) {  // no other modules are known by name
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(&module);
}

}  // extern "C"
