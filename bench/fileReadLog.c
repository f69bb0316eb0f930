// Preloaded into the program by bench/startup.ts: logs every read of one file (the path in
// TABRIN_BENCH_WATCH) with its offset, length and wall-clock times to TABRIN_BENCH_LOG, so the
// benchmark sees which bytes the page had read, and when, without touching the program or the page.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Descriptor numbers from 0 to 65535 can be watched; a descriptor at or above this bound is passed
// straight through and never logged.
enum { tracked_fds = 65536 };
// Set when the watched path is opened on that descriptor and cleared by close, so a number reused
// for another file after closing is no longer logged. The flags are atomic because opens, reads
// and closes may run on several threads at once.
static atomic_bool watched[tracked_fds];

// Wall-clock milliseconds with a fraction; for example 1 s and 500000 ns give 1000.5.
static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// The log is opened on the first line written, so nothing is created until the watched file is
// seen. -2 means not yet tried. -1 means no logging: the variable is unset, the open failed, or a
// write failed; from then on lines are dropped. O_APPEND adds each line at the current end of the
// log.
static void log_line(const char *line) {
  static int out = -2;
  if (out == -2) {
    const char *path = getenv("TABRIN_BENCH_LOG");
    out = path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }
  if (out >= 0 && write(out, line, strlen(line)) < 0) out = -1;
}

// The path is compared exactly as the program passed it, so another spelling of the same file,
// such as a relative path, is not matched.
static void note_open(const char *path, int fd) {
  const char *target = getenv("TABRIN_BENCH_WATCH");
  if (fd < 0 || fd >= tracked_fds || !target || strcmp(path, target) != 0) return;
  atomic_store(&watched[fd], true);
  char line[96];
  // The line reads "open <fd> <ms>".
  snprintf(line, sizeof line, "open %d %.3f\n", fd, now_ms());
  log_line(line);
}

typedef int (*open_fn)(const char *, int, ...);
typedef int (*openat_fn)(int, const char *, int, ...);
typedef int (*close_fn)(int);
typedef ssize_t (*read_fn)(int, void *, size_t);

// Looks up the next definition of the symbol, normally the C library's, on the first call and
// caches it in a function-local static. The expansion has no closing semicolon, so the call site
// supplies it.
#define REAL(name, type) \
  static type real_##name; \
  if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

// A mode argument is passed only with O_CREAT or O_TMPFILE; reading it in any other case would
// take a value the caller never gave.
static mode_t mode_of(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

// open and open64 differ only in the symbol the program links against.
#define TRACED_OPEN(name)                                              \
  int name(const char *path, int flags, ...) {                         \
    REAL(name, open_fn);                                               \
    va_list args;                                                      \
    va_start(args, flags);                                             \
    const int fd = real_##name(path, flags, mode_of(flags, args));     \
    va_end(args);                                                      \
    note_open(path, fd);                                               \
    return fd;                                                         \
  }

TRACED_OPEN(open)
TRACED_OPEN(open64)

int openat(int dir, const char *path, int flags, ...) {
  REAL(openat, openat_fn);
  va_list args;
  va_start(args, flags);
  const int fd = real_openat(dir, path, flags, mode_of(flags, args));
  va_end(args);
  note_open(path, fd);
  return fd;
}

// The flag is cleared before the real close runs, whatever close then returns.
int close(int fd) {
  REAL(close, close_fn);
  if (fd >= 0 && fd < tracked_fds) atomic_store(&watched[fd], false);
  return real_close(fd);
}

ssize_t read(int fd, void *buffer, size_t length) {
  REAL(read, read_fn);
  // Unwatched descriptors take this path with no extra system calls.
  if (fd < 0 || fd >= tracked_fds || !atomic_load(&watched[fd])) return real_read(fd, buffer, length);
  // The offset is taken before the read, because the read moves it forward. On a descriptor that
  // cannot seek, lseek gives -1, and that value is logged as it is.
  const off_t at = lseek(fd, 0, SEEK_CUR);
  const double start = now_ms();
  const ssize_t got = real_read(fd, buffer, length);
  char line[128];
  // The line reads "read <offset> <asked> <got> <start> <end>". Here got is -1 on error and 0 at
  // end of file.
  snprintf(line, sizeof line, "read %lld %zu %zd %.3f %.3f\n", (long long)at, length, got, start, now_ms());
  log_line(line);
  return got;
}
