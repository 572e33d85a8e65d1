// A library preloaded into a program under test that sets up before main
// what a profiler's start-up code or a host would: a handler for one signal,
// with a timer raising it every millisecond, and SIGHUP ignored, as under
// nohup.  TICK_SIGNAL gives the signal's number, TICK_CLOCK the timer:
// "prof", "real" or "virtual" for an interval timer, "posix" for a POSIX
// timer on the process's CPU clock, whose handler takes the signal's
// information.  At exit it writes to TICK_REPORT whether both are still as
// it set them and how many ticks its handler saw:
// "handler kept, SIGHUP ignored, N ticks".
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

volatile sig_atomic_t ticks;
int tickSignal;
bool posixTimer;

void Tick(int) { ticks = ticks + 1; }

void TickWithInformation(int, siginfo_t *, void *) { ticks = ticks + 1; }

// Whether the tick signal still has the handler set here.
bool HandlerKept() {
  struct sigaction now;
  if (sigaction(tickSignal, nullptr, &now) != 0) return false;
  if (posixTimer) return (now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction == TickWithInformation;
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == Tick;
}

bool HangupIgnored() {
  struct sigaction now;
  return sigaction(SIGHUP, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
}

__attribute__((constructor)) void Start() {
  const char *number = getenv("TICK_SIGNAL"), *clock = getenv("TICK_CLOCK");
  if (number == nullptr || clock == nullptr) return;
  tickSignal = atoi(number);
  posixTimer = strcmp(clock, "posix") == 0;
  signal(SIGHUP, SIG_IGN);

  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  // Restarted calls, as profilers set their handlers.
  action.sa_flags = SA_RESTART;
  if (posixTimer) {
    action.sa_flags |= SA_SIGINFO;
    action.sa_sigaction = TickWithInformation;
  } else {
    action.sa_handler = Tick;
  }
  if (sigaction(tickSignal, &action, nullptr) != 0) _exit(125);

  const long millisecond = 1000000;  // in nanoseconds
  if (posixTimer) {
    struct sigevent event;
    memset(&event, 0, sizeof event);
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = tickSignal;
    timer_t timer;
    struct itimerspec every = {{0, millisecond}, {0, millisecond}};
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0 || timer_settime(timer, 0, &every, nullptr) != 0)
      _exit(125);
  } else {
    const int which = strcmp(clock, "prof") == 0   ? ITIMER_PROF
                      : strcmp(clock, "real") == 0 ? ITIMER_REAL
                                                   : ITIMER_VIRTUAL;
    struct itimerval every = {{0, millisecond / 1000}, {0, millisecond / 1000}};  // in microseconds
    if (setitimer(which, &every, nullptr) != 0) _exit(125);
  }
}

__attribute__((destructor)) void Report() {
  const char *path = getenv("TICK_REPORT");
  if (path == nullptr || tickSignal == 0) return;
  FILE *report = fopen(path, "w");
  if (report == nullptr) return;
  fprintf(report, "%s, %s, %d ticks", HandlerKept() ? "handler kept" : "handler replaced",
          HangupIgnored() ? "SIGHUP ignored" : "SIGHUP caught", static_cast<int>(ticks));
  fclose(report);
}

}  // namespace
