// Preloaded into a program (LD_PRELOAD), logs every JACK client it opens and closes, and every
// port it registers, to the file named by QUIVERTANE_JACK_OPENS, one line each (times are
// seconds on the realtime clock):
//   open START END ok|failed NAME     (the client name asked for)
//   close TIME NAME
//   port END ok|failed CLIENT:PORT    (once the server has the port)
// Lines are appended with one write each, so threads that open clients at once do not mix them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "append_line.h"

typedef jack_client_t* (*open_fn)(const char*, jack_options_t, jack_status_t*, ...);
typedef int (*close_fn)(jack_client_t*);
typedef jack_port_t* (*register_fn)(jack_client_t*, const char*, const char*, unsigned long, unsigned long);

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Appends one formatted line to the log.
static void log_line(const char* format, ...) {
  const char* path = getenv("QUIVERTANE_JACK_OPENS");
  if (!path) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  va_list args;
  va_start(args, format);
  append_line(fd, format, args);
  va_end(args);
  close(fd);
}

jack_client_t* jack_client_open(const char* name, jack_options_t options, jack_status_t* status, ...) {
  open_fn real = (open_fn)dlsym(RTLD_NEXT, "jack_client_open");
  if (!real) return NULL;
  // The one variadic argument JACK defines: the server's name, with JackServerName.
  const char* server = NULL;
  if (options & JackServerName) {
    va_list args;
    va_start(args, status);
    server = va_arg(args, const char*);
    va_end(args);
  }
  const double start = now();
  jack_client_t* client = server ? real(name, options, status, server) : real(name, options, status);
  log_line("open %.6f %.6f %s %s\n", start, now(), client ? "ok" : "failed", name ? name : "-");
  return client;
}

int jack_client_close(jack_client_t* client) {
  close_fn real = (close_fn)dlsym(RTLD_NEXT, "jack_client_close");
  if (!real) return -1;
  log_line("close %.6f %s\n", now(), client ? jack_get_client_name(client) : "-");
  return real(client);
}

jack_port_t* jack_port_register(jack_client_t* client, const char* name, const char* type, unsigned long flags,
                                unsigned long buffer_size) {
  register_fn real = (register_fn)dlsym(RTLD_NEXT, "jack_port_register");
  if (!real) return NULL;
  jack_port_t* port = real(client, name, type, flags, buffer_size);
  log_line("port %.6f %s %s:%s\n", now(), port ? "ok" : "failed", client ? jack_get_client_name(client) : "-",
           name ? name : "-");
  return port;
}
