// Preloaded into the program (LD_PRELOAD), logs to the file named by QUIVERTANE_LOCK_LOG what the
// stream threads ("audio-out") do with mutexes, one line each (times are seconds on the monotonic
// clock, when the wait or the hold ended):
//   lock TIME WAITED_MS HOLDER RAN_MS QUEUED_MS   a stream thread found a mutex held and waited
//       0.2 ms or more for it; HOLDER is the thread that held it ("name[tid]"), and RAN_MS and
//       QUEUED_MS what that thread's schedstat says it did meanwhile: ran on a processor, or was
//       runnable but kept off one. A holder that ran is the program's slow work under the lock;
//       one kept waiting is the machine's.
//   hold TIME MS   a stream thread held a mutex 2 ms or more (its callback's time, with whatever
//       kept it off a processor meanwhile)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include "append_line.h"

static int (*real_lock)(pthread_mutex_t*);
static int (*real_unlock)(pthread_mutex_t*);
static int fd = -1;

__attribute__((constructor)) static void set_up(void) {
  real_lock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
  real_unlock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_unlock");
  const char* path = getenv("QUIVERTANE_LOCK_LOG");
  if (path) fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// A thread's time on a processor and waiting for one, in nanoseconds; 0 when unreadable.
static void schedstat(int tid, unsigned long long* ran, unsigned long long* queued) {
  *ran = *queued = 0;
  char path[64], text[128];
  snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
  int f = open(path, O_RDONLY | O_CLOEXEC);
  if (f < 0) return;
  ssize_t n = read(f, text, sizeof text - 1);
  close(f);
  if (n <= 0) return;
  text[n] = 0;
  sscanf(text, "%llu %llu", ran, queued);
}

static void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_line(fd, format, args);
  va_end(args);
}

// Whether this thread is a stream thread, asked once: the sound library names its thread
// before the thread runs anything.
static __thread int stream_thread = -1;
static int is_stream_thread(void) {
  if (stream_thread < 0) {
    char name[16] = "";
    prctl(PR_GET_NAME, name);
    stream_thread = strcmp(name, "audio-out") == 0;
  }
  return stream_thread;
}

// The mutexes this stream thread holds, and since when (a condition wait's re-locking passes by
// these functions, so a slot may be stale; it is overwritten at the next lock).
#define HELD_SLOTS 8
static __thread struct {
  pthread_mutex_t* mutex;
  double since;
} held[HELD_SLOTS];

static void took(pthread_mutex_t* mutex) {
  int slot = -1;
  for (int i = 0; i < HELD_SLOTS; ++i) {
    if (held[i].mutex == mutex) { slot = i; break; }
    if (slot < 0 && !held[i].mutex) slot = i;
  }
  if (slot < 0) return;
  held[slot].mutex = mutex;
  held[slot].since = now();
}

// The holder's name as "name[tid]", "?" when it is gone.
static void thread_name(int tid, char* name, size_t size) {
  snprintf(name, size, "?");
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/comm", tid);
  int f = open(path, O_RDONLY | O_CLOEXEC);
  if (f < 0) return;
  char comm[32];
  ssize_t n = read(f, comm, sizeof comm - 1);
  close(f);
  if (n <= 1) return;
  comm[n - 1] = 0;  // without its newline
  snprintf(name, size, "%s[%d]", comm, tid);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (!real_lock) real_lock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
  if (fd < 0 || !is_stream_thread()) return real_lock(mutex);
  if (pthread_mutex_trylock(mutex) == 0) {
    took(mutex);
    return 0;
  }
  const int holder = mutex->__data.__owner;  // glibc's record of the thread that holds it
  unsigned long long ran0, queued0, ran1, queued1;
  schedstat(holder, &ran0, &queued0);
  const double before = now();
  const int result = real_lock(mutex);
  const double after = now();
  took(mutex);
  if (after - before < 0.0002) return result;
  schedstat(holder, &ran1, &queued1);
  char name[48];
  thread_name(holder, name, sizeof name);
  log_line("lock %.6f %.3f %s %.3f %.3f\n", after, (after - before) * 1000, name, (double)(ran1 - ran0) / 1e6,
           (double)(queued1 - queued0) / 1e6);
  return result;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  if (!real_unlock) real_unlock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_unlock");
  double since = -1;
  if (fd >= 0 && stream_thread == 1) {
    for (int i = 0; i < HELD_SLOTS; ++i) {
      if (held[i].mutex != mutex) continue;
      since = held[i].since;
      held[i].mutex = NULL;
      break;
    }
  }
  const int result = real_unlock(mutex);
  if (since >= 0) {
    const double end = now();
    if (end - since >= 0.002) log_line("hold %.6f %.3f\n", end, (end - since) * 1000);
  }
  return result;
}
