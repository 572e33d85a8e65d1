// Runs a command with its standard output and error sent to /dev/null and
// prints the CPU time it used (user + system, from wait4's resource usage),
// in seconds.  With -t it repeats the command until the runs add up to at
// least that many CPU seconds and prints the mean per run.  A run that does
// not end with the expected exit status (-s, default 0) is an error.
//
// Usage: cpu_run [-t seconds] [-s status] command [argument ...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double Seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }

// One run of argv; its CPU seconds, or a negative number on failure.
double RunOnce(char **argv, int expected) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int sink = open("/dev/null", O_WRONLY);
    if (sink < 0 || dup2(sink, 1) < 0 || dup2(sink, 2) < 0) _exit(127);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    fprintf(stderr, "cpu_run: %s ended with status %d\n", argv[0],
            WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return -1;
  }
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char **argv) {
  double wanted = 0;
  int expected = 0, k = 1;
  for (; k + 1 < argc && argv[k][0] == '-'; k += 2) {
    if (strcmp(argv[k], "-t") == 0) wanted = atof(argv[k + 1]);
    else if (strcmp(argv[k], "-s") == 0) expected = atoi(argv[k + 1]);
    else break;
  }
  if (k >= argc) {
    fprintf(stderr, "usage: cpu_run [-t seconds] [-s status] command [argument ...]\n");
    return 2;
  }
  double total = 0;
  int runs = 0;
  do {
    const double t = RunOnce(argv + k, expected);
    if (t < 0) return 1;
    total += t;
    ++runs;
  } while (total < wanted);
  printf("%.6f\n", total / runs);
  return 0;
}
