// xprobe - what the real-window check needs of the X server beyond xdotool:
//   xprobe close WINDOW-ID        ask the window to close, as a window
//                                 manager's close button does
//                                 (a WM_DELETE_WINDOW client message)
//   xprobe pixel WINDOW-ID X Y    print the pixel at (X, Y) inside the window
//                                 as RRGGBB in hexadecimal
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* display, Window window) {
  XEvent e;
  std::memset(&e, 0, sizeof(e));
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  Status ok = XSendEvent(display, window, False, NoEventMask, &e);
  XSync(display, False);
  return ok ? 0 : 1;
}

int Pixel(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "xprobe: cannot read the window\n");
    return 1;
  }
  unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  std::printf("%06lx\n", p & 0xFFFFFF);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
  bool pixel = argc == 5 && std::strcmp(argv[1], "pixel") == 0;
  if (!close && !pixel) {
    std::fprintf(stderr, "usage: xprobe close WINDOW-ID | xprobe pixel WINDOW-ID X Y\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xprobe: cannot open the display\n");
    return 1;
  }
  Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  int rc = close ? Close(display, window) : Pixel(display, window, std::atoi(argv[3]), std::atoi(argv[4]));
  XCloseDisplay(display);
  return rc;
}
