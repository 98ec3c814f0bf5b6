/* A stand-in for the game's window in the overlay's desktop tests, started as "fc27.exe": it
 * maps one normal top-level window of 800x600 carrying its process id in _NET_WM_PID, takes
 * the input focus once the window is mapped, prints "ready" and then stays until killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 800, 600, 0, BlackPixel(d, screen),
                                 BlackPixel(d, screen));
  XStoreName(d, w, "FC 27");
  const unsigned long pid = (unsigned long)getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  (const unsigned char*)&pid, 1);
  XSelectInput(d, w, StructureNotifyMask);
  XMapWindow(d, w);
  for (XEvent e;;) {
    XNextEvent(d, &e);
    if (e.type == MapNotify && e.xmap.window == w) break;
  }
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);
  for (XEvent e;;) XNextEvent(d, &e);
}
