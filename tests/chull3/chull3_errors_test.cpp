// Failure messages, byte for byte, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "chull3_run.h"

namespace {

using chull3test::Chull3Run;
using pointsets::Points;

struct Outcome {
  // InChild reports -2 when the pipe cannot be made.
  int status;  // exit status, or -1 when the child did not exit normally
  std::string err;
};

// Runs body in a child process and collects its standard error.
Outcome InChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {-2, "pipe failed"};
  // Buffered output is flushed before the fork so that the parent and the child do not both write
  // it.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    close(fds[1]);
    body();
    std::fflush(nullptr);
    // _exit skips atexit handlers and static destructors, so the child must flush its own output
    // first.
    _exit(0);
  }
  // The parent closes its write end so that read reaches end of file once the child exits. The
  // pipe is drained before waitpid, so a child that writes more than the pipe buffer holds cannot
  // block forever.
  close(fds[1]);
  Outcome out{-1, ""};
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.err.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal keeps the status -1.
  if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
}

Points Cube(int n) {
  Points p;
  // Only bits 0 to 2 of k are used, so points past the eighth repeat the cube corners from the
  // start: for n = 10, points 9 and 10 equal points 1 and 2.
  for (int k = 0; k < n; ++k) p.Add(k & 1, (k >> 1) & 1, (k >> 2) & 1);
  return p;
}

struct ErrorCase {
  const char* what;
  int nofp;     // points passed
  int maxv;     // capacity word, 0 for nofp + 1
  int bad;      // point number (1-based) to spoil, 0 for none
  int bx, by, bz;
  const char* message;
};

const int M = CHULL3_MAX_COORD;

// Messages are compared byte for byte, including their spelling and fixed-width fields: the count
// gets three columns, so -1000 prints as ***. The capacity cases show the allowed count is the
// capacity minus one (8 gives 7, 1 gives 0).
const ErrorCase kErrors[] = {
    {"five points", 5, 0, 0, 0, 0, 0,
     "NOFP should be greater than 5.\npresenet NOFP is   5\n"},
    {"no points", 0, 0, 0, 0, 0, 0,
     "NOFP should be greater than 5.\npresenet NOFP is   0\n"},
    {"count too wide for its field", -1000, 0, 0, 0, 0, 0,
     "NOFP should be greater than 5.\npresenet NOFP is ***\n"},
    {"capacity equal to the count", 8, 8, 0, 0, 0, 0,
     "NOFP should not be greater than       7\npresenet NOFP is        8\n"},
    {"capacity far too small", 12, 1, 0, 0, 0, 0,
     "NOFP should not be greater than       0\npresenet NOFP is       12\n"},
    {"y above the bound", 17, 0, 17, 5, M + 1, 0,
     "Error: coordinate must be smaller than   268435455\n"
     "IP,IX,IY,IZ=          17           5   268435456           0\n"},
    {"x below the bound", 9, 0, 3, -M - 1, 1, 1,
     "Error: coordinate must be smaller than   268435455\n"
     "IP,IX,IY,IZ=           3  -268435456           1           1\n"},
    {"z at the integer limit", 9, 0, 9, 0, 0, -2147483647 - 1,
     "Error: coordinate must be smaller than   268435455\n"
     "IP,IX,IY,IZ=           9           0           0 -2147483648\n"},
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, MessageAndStatus) {
  const ErrorCase& c = GetParam();
  // At least eight points are built so that the arrays exist even when the count is 0 or negative.
  // The count is then overwritten with the value under test.
  Chull3Run r(Cube(c.nofp > 8 ? c.nofp : 8));
  r.nofp = c.nofp;
  r.IHULL[0] = c.maxv ? c.maxv : c.nofp + 1;
  if (c.bad) {
    r.X[c.bad - 1] = c.bx;
    r.Y[c.bad - 1] = c.by;
    r.Z[c.bad - 1] = c.bz;
  }
  // A failing Run ends the process with status 1, so it has to run in a child.
  const Outcome out = InChild([&] { r.Run(); });
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.err, c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(kErrors));

TEST(Errors, TheBoundItselfIsAccepted) {
  Points p;
  // All eight corners at ±M, exactly on the bound, give exit status 0 and nothing on standard
  // error.
  for (int k = 0; k < 8; ++k) p.Add(k & 1 ? M : -M, k & 2 ? M : -M, k & 4 ? M : -M);
  Chull3Run r(p);
  const Outcome out = InChild([&] { r.Run(); });
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");
}

TEST(Errors, FirstOffendingPointInPointOrder) {
  Chull3Run r(Cube(10));
  r.Z[6] = M + 1;  // point 7
  // The points are checked in point order, so point 4 is reported although point 7 was spoiled
  // first.
  r.X[3] = -M - 5;  // point 4, reported first
  const Outcome out = InChild([&] { r.Run(); });
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.err,
            "Error: coordinate must be smaller than   268435455\n"
            "IP,IX,IY,IZ=           4  -268435460           1           0\n");
}

TEST(Errors, EmptyCellListsAndArithmeticMisuse) {
  Chull3Run r(Cube(8));
  r.IHULL[1] = CHULL3_FACES_PER_V * r.maxv;
  r.IHULL[2] = CHULL3_EDGES_PER_V * r.maxv;
  KINIT(r.Cells());
  struct Case {
    std::function<void()> body;
    const char* message;
  };
  // Each case ends its process, so each runs in its own child. The first two set a list head to 0
  // to make that list empty. The word-count errors come from word 0 of each operand, which holds
  // its length.
  const Case cases[] = {
      {[&] { r.IHULL[4] = 0; KNEWE(r.Cells()); },
       "Error in KNEWE: No more edge cell.\n"},
      {[&] { r.IHULL[3] = 0; KNEWF(r.Cells()); },
       "Error in KNEWF: No more face cell.\n"},
      {[&] {
         int a[5] = {5, 1, 1, 0, 0}, b[4] = {4, 1, 1, 0}, c[5];
         EXADD({a}, {b}, {c});
       },
       " Error in EXADD: The integer sizes do not match.\n"
       "  LONGA:   5 words,    LONGB:   4 words\n"},
      {[&] {
         int a[4] = {4, 1, 1, 0}, b[5] = {5, 1, 1, 0, 0}, c[5];
         EXMULT({a}, {b}, {c});
       },
       " Error in EXMULT: The integer sizes do not match.\n"
       "  LONGA:   4 words,    LONGB:   5 words\n"},
      {[&] {
         int a[4] = {4, 1, 1, 0};
         LHALF({a}, 5);
       },
       " Error in LHALF: Integer I is out of range. I =     5\n"},
      {[&] {
         int l[4];
         LTRANF(2305843009213693952.0f, {l}, 4);  // 2^61 needs three digits
       },
       "Error in LTRANF: A is too large.\n A, N =         2.305843009213694E+18  4\n"},
  };
  for (const Case& c : cases) {
    const Outcome out = InChild(c.body);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.err, c.message);
  }
  // LTRANS reports and carries on.
  const Outcome out = InChild([] {
    int l[3] = {7, 7, 7};
    LTRANS(1, {l}, 3);
    // If LTRANS wrote into l, the extra text would make the standard error comparison fail.
    if (l[0] != 7) std::fputs("changed\n", stderr);
  });
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "Error in LTRANS: N should be greater than 3.\nPresent N is  3\n");
}

}  // namespace
