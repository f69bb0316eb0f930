// Reads a file in slices with pread into fresh memory for each slice (an anonymous mapping, as the
// system gives it out), the baseline for the page's slices. Prints the best time in ms of `runs`.
// Usage: freshPread PATH SLICE_BYTES RUNS
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 1;
  const size_t slice = strtoull(argv[2], NULL, 10);
  const int runs = atoi(argv[3]);
  double best = 0;
  for (int run = 0; run < runs; run++) {
    const double start = now_ms();
    for (off_t offset = 0; offset < st.st_size; offset += (off_t)slice) {
      const size_t wanted = (size_t)(st.st_size - offset) < slice ? (size_t)(st.st_size - offset) : slice;
      unsigned char* memory = mmap(NULL, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) return 1;
      for (size_t filled = 0; filled < wanted;) {
        const ssize_t got = pread(fd, memory + filled, wanted - filled, offset + (off_t)filled);
        if (got <= 0) return 1;
        filled += (size_t)got;
      }
      munmap(memory, wanted);
    }
    const double took = now_ms() - start;
    if (run == 0 || took < best) best = took;
  }
  printf("%.3f\n", best);
  return 0;
}
