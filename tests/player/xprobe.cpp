// A small X11 client for the window test: finds the player's window by its
// title, reports its size and how much of it is lit, sends it keys and asks
// it to close, as a user at the X server would.
//
//   xprobe wait TITLE SECONDS     waits for the window; prints "WIDTHxHEIGHT"
//   xprobe size TITLE             prints "WIDTHxHEIGHT"
//   xprobe lit TITLE              prints the number of pixels that are not black
//   xprobe light TITLE [X Y W H]  prints the mean brightness, 0 to 255, of the window or a part
//   xprobe resize TITLE W H       moves the window to the top-left corner and resizes it
//   xprobe pos TITLE              prints "X Y", the window's place on the screen
//   xprobe key TITLE KEY [alt]    KEY an X keysym name: Escape, F1, Return, ...
//   xprobe close TITLE            the window manager's close request
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A window of another client may go while it is looked at (a player that
// ends as the next starts): its requests fail, and the search goes on.
static int IgnoreGoneWindow(Display*, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
  std::fprintf(stderr, "xprobe: X error %d (request %d)\n", e->error_code, e->request_code);
  std::exit(2);
}

static Window FindByTitle(Display* d, Window w, const char* title) {
  // The raw bytes of WM_NAME, whatever its encoding (SDL's boxes use UTF-8).
  XTextProperty name = {};
  if (XGetWMName(d, w, &name) && name.value) {
    const bool match = name.format == 8 && name.nitems == std::strlen(title) &&
                       std::memcmp(name.value, title, name.nitems) == 0;
    XFree(name.value);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindByTitle(d, children[i], title);
  if (children) XFree(children);
  return found;
}

static bool Viewable(Display* d, Window w, XWindowAttributes* a) {
  return XGetWindowAttributes(d, w, a) && a->map_state == IsViewable;
}

static void SendKey(Display* d, Window w, KeySym sym, unsigned state, bool press) {
  XKeyEvent e = {};
  e.type = press ? KeyPress : KeyRelease;
  e.display = d;
  e.window = w;
  e.root = DefaultRootWindow(d);
  e.subwindow = None;
  e.time = CurrentTime;
  e.same_screen = True;
  e.state = state;
  e.keycode = XKeysymToKeycode(d, sym);
  XSendEvent(d, w, True, press ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xprobe wait|size|lit|key|close TITLE [...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xprobe: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreGoneWindow);
  const std::string cmd = argv[1];
  const char* title = argv[2];
  XWindowAttributes a;

  if (cmd == "wait") {
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    for (double waited = 0; waited < seconds; waited += 0.1) {
      const Window w = FindByTitle(d, DefaultRootWindow(d), title);
      if (w && Viewable(d, w, &a)) {
        std::printf("%dx%d\n", a.width, a.height);
        return 0;
      }
      usleep(100000);
    }
    std::fprintf(stderr, "xprobe: no window '%s'\n", title);
    return 1;
  }

  const Window w = FindByTitle(d, DefaultRootWindow(d), title);
  if (!w || !Viewable(d, w, &a)) {
    std::fprintf(stderr, "xprobe: no window '%s'\n", title);
    return 1;
  }
  if (cmd == "size") {
    std::printf("%dx%d\n", a.width, a.height);
  } else if (cmd == "pos") {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    std::printf("%d %d\n", x, y);
  } else if (cmd == "resize" && argc > 4) {
    // To the top-left corner, so that all of it is on the screen and can be read.
    XMoveResizeWindow(d, w, 0, 0, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
  } else if (cmd == "lit" || cmd == "light") {
    int rx = 0, ry = 0, rw = a.width, rh = a.height;
    if (argc > 6) {
      rx = std::atoi(argv[3]);
      ry = std::atoi(argv[4]);
      rw = std::atoi(argv[5]);
      rh = std::atoi(argv[6]);
    }
    if (rx < 0 || ry < 0 || rw < 1 || rh < 1 || rx + rw > a.width || ry + rh > a.height) return 2;
    XImage* image = XGetImage(d, w, rx, ry, static_cast<unsigned>(rw), static_cast<unsigned>(rh), AllPlanes, ZPixmap);
    if (!image) return 1;
    long lit = 0;
    double sum = 0.0;
    for (int y = 0; y < rh; ++y)
      for (int x = 0; x < rw; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        lit += (p & 0xFFFFFF) != 0;
        sum += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3.0;
      }
    XDestroyImage(image);
    if (cmd == "lit")
      std::printf("%ld\n", lit);
    else
      std::printf("%.3f\n", sum / (static_cast<double>(rw) * rh));
  } else if (cmd == "key" && argc > 3) {
    const KeySym sym = XStringToKeysym(argv[3]);
    if (sym == NoSymbol) return 2;
    const bool alt = argc > 4 && std::strcmp(argv[4], "alt") == 0;
    const KeySym alt_sym = XStringToKeysym("Alt_L");
    if (alt) SendKey(d, w, alt_sym, 0, true);
    SendKey(d, w, sym, alt ? Mod1Mask : 0, true);
    SendKey(d, w, sym, alt ? Mod1Mask : 0, false);
    if (alt) SendKey(d, w, alt_sym, Mod1Mask, false);
  } else if (cmd == "close") {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  } else {
    return 2;
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
