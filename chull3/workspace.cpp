// The workspace of a chull3 call: all 26 arrays in one aligned block, and
// the scratch space a caller may use between calls.
#include <cstdlib>

#include "chull3.h"

namespace {

// Entries of each array, in argument order after NOFP: 'v' MAXV, 'f' MAXF,
// 'e' MAXE, 'i' the control block.
constexpr char kArrayKinds[] = "vvvvivfeeeeeeeevvvvvveeff";
constexpr int kArrays = sizeof kArrayKinds - 1;
constexpr size_t kAlignInts = 16;  // 64 bytes

size_t Entries(char kind, size_t maxv) {
  switch (kind) {
    case 'v': return maxv;
    case 'f': return CHULL3_FACES_PER_V * maxv;
    case 'e': return CHULL3_EDGES_PER_V * maxv;
    default: return CHULL3_IHULL_WORDS;
  }
}

size_t Padded(size_t ints) { return (ints + kAlignInts - 1) / kAlignInts * kAlignInts; }

// The array pointers of CHULL3_Args after NOFP, in argument order.
int** ArrayField(CHULL3_Args& a, int k) {
  int** const fields[kArrays] = {&a.X,     &a.Y,     &a.Z,     &a.NAME,  &a.IHULL,
                                 &a.VEDGE, &a.FEDGE, &a.V1,    &a.V2,    &a.F1,
                                 &a.F2,    &a.W1,    &a.W2,    &a.W3,    &a.W4,
                                 &a.GROUP, &a.ORDER, &a.VNEXT, &a.VPREV, &a.SNEXT,
                                 &a.SPREV, &a.EMARK, &a.ESTACK, &a.FMARK, &a.FSTACK};
  return fields[k];
}

}  // namespace

static_assert(sizeof kArrayKinds - 1 == 25, "one kind per array after NOFP");

bool CHULL3_AllocateWorkspace(long long MAXV, CHULL3_Workspace* w) {
  *w = CHULL3_Workspace{};
  // Edge cells are numbered with ints.
  if (MAXV < 1 || MAXV > INT32_MAX / CHULL3_EDGES_PER_V) return false;
  const size_t maxv = static_cast<size_t>(MAXV);
  size_t total = Padded(1);  // NOFP
  for (int k = 0; k < kArrays; ++k) total += Padded(Entries(kArrayKinds[k], maxv));
  void* block = nullptr;
  if (posix_memalign(&block, kAlignInts * sizeof(int), total * sizeof(int)) != 0) return false;
  int* next = static_cast<int*>(block);
  w->block = next;
  w->maxv = static_cast<int>(MAXV);
  w->args.NOFP = next;
  next += Padded(1);
  for (int k = 0; k < kArrays; ++k) {
    *ArrayField(w->args, k) = next;
    next += Padded(Entries(kArrayKinds[k], maxv));
  }
  w->args.IHULL[0] = w->maxv;
  return true;
}

void CHULL3_FreeWorkspace(CHULL3_Workspace* w) {
  std::free(w->block);
  *w = CHULL3_Workspace{};
}

CHULL3_Scratch CHULL3_WorkspaceScratch(const CHULL3_Workspace& w) {
  const long long edges = static_cast<long long>(CHULL3_EDGES_PER_V) * w.maxv;
  CHULL3_Scratch s;
  s.reals[0] = reinterpret_cast<double*>(w.args.EMARK);
  s.reals[1] = reinterpret_cast<double*>(w.args.ESTACK);
  s.realCount = edges * static_cast<long long>(sizeof(int)) / static_cast<long long>(sizeof(double));
  s.ints = w.args.FSTACK;
  s.intCount = static_cast<long long>(CHULL3_FACES_PER_V) * w.maxv;
  return s;
}
