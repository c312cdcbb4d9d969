/* A small X client for the window tests.
 *   xwin close TITLE   asks the window to close, as a window manager's close button does
 *                      (a WM_DELETE_WINDOW client message)
 *   xwin icon TITLE    prints the width and height of the window's first icon
 * Exits 1 when no window has that title. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>

static Window find(Display* d, Window w, const char* title) {
  char* name = NULL;
  if (XFetchName(d, w, &name) && name) {
    int same = strcmp(name, title) == 0;
    XFree(name);
    if (same) return w;
  }
  Window root, parent, *kids = NULL;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = find(d, kids[i], title);
    if (kids) XFree(kids);
  }
  return found;
}

static int close_window(Display* d, Window w) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  return 0;
}

static int print_icon(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = NULL;
  Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  if (XGetWindowProperty(d, w, icon, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success || count < 2) {
    fprintf(stderr, "xwin: the window has no icon\n");
    return 1;
  }
  const long* v = (const long*)data;  /* format 32 arrives as longs */
  printf("%ld %ld\n", v[0], v[1]);
  XFree(data);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "close") && strcmp(argv[1], "icon"))) {
    fprintf(stderr, "usage: xwin close|icon TITLE\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xwin: cannot open the display\n");
    return 2;
  }
  Window w = find(d, DefaultRootWindow(d), argv[2]);
  int rc = 1;
  if (!w) {
    fprintf(stderr, "xwin: no window titled %s\n", argv[2]);
  } else {
    rc = strcmp(argv[1], "close") == 0 ? close_window(d, w) : print_icon(d, w);
  }
  XCloseDisplay(d);
  return rc;
}
