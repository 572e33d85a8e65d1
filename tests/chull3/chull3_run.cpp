/*
 * Gives chull3 a full set of arrays sized from the point count and turns its 1-based result into a
 * 0-based WingedHull for the checker. The constructor sizes every array; Args, Cells and Work then
 * hand out pointers into the vectors. Because of that, no vector may be resized after those calls,
 * or the pointers dangle. Fault checks the vertex ring before the hull as a whole.
 */
#include "chull3_run.h"

namespace chull3test {

Chull3Run::Chull3Run(const pointsets::Points& p, const std::vector<int>& keys)
    : nofp(p.size()), maxv(p.size() + 1) {
  const size_t v = maxv, f = CHULL3_FACES_PER_V * v, e = CHULL3_EDGES_PER_V * v;
  X = p.x;
  Y = p.y;
  Z = p.z;
  // The coordinates are padded to maxv, and the extra slot is zero.
  X.resize(v);
  Y.resize(v);
  Z.resize(v);
  NAME.resize(v);
  // By default point k gets key k, so the keys run 0..n-1 even though point numbers run from 1.
  for (int k = 0; k < nofp; ++k)
    NAME[k] = keys.empty() ? k : keys[static_cast<size_t>(k)];
  IHULL.assign(CHULL3_IHULL_WORDS, 0);
  IHULL[0] = maxv;
  for (auto* a : {&VEDGE, &GROUP, &ORDER, &VNEXT, &VPREV, &SNEXT, &SPREV})
    a->assign(v, 0);
  FEDGE.assign(f, 0);
  FMARK.assign(f, 0);
  FSTACK.assign(f, 0);
  for (auto* a : {&V1, &V2, &F1, &F2, &W1, &W2, &W3, &W4, &EMARK, &ESTACK})
    a->assign(e, 0);
}

CHULL3_Args Chull3Run::Args() {
  return CHULL3_Args{&nofp,        X.data(),     Y.data(),     Z.data(),
                     NAME.data(),  IHULL.data(), VEDGE.data(), FEDGE.data(),
                     V1.data(),    V2.data(),    F1.data(),    F2.data(),
                     W1.data(),    W2.data(),    W3.data(),    W4.data(),
                     GROUP.data(), ORDER.data(), VNEXT.data(), VPREV.data(),
                     SNEXT.data(), SPREV.data(), EMARK.data(), ESTACK.data(),
                     FMARK.data(), FSTACK.data()};
}

CHULL3_Cells Chull3Run::Cells() {
  return CHULL3_Cells{{IHULL.data()}, {VEDGE.data()}, {FEDGE.data()},
                      {V1.data()},    {V2.data()},    {F1.data()},
                      {F2.data()},    {W1.data()},    {W2.data()},
                      {W3.data()},    {W4.data()}};
}

CHULL3_Work Chull3Run::Work() {
  return CHULL3_Work{{ORDER.data()}, {VNEXT.data()},  {VPREV.data()},
                     {SNEXT.data()}, {SPREV.data()},  {EMARK.data()},
                     {ESTACK.data()}, {FMARK.data()}, {FSTACK.data()}};
}

void Chull3Run::Run() { chull3(Args()); }

void Chull3Run::InitCells() {
  // The face and edge capacities and the point count are written into IHULL before KINIT runs on
  // the same cells.
  IHULL[1] = CHULL3_FACES_PER_V * maxv;
  IHULL[2] = CHULL3_EDGES_PER_V * maxv;
  IHULL[6] = nofp;
  KINIT(Cells());
}

hullcheck::WingedHull Chull3Run::Hull() const {
  hullcheck::WingedHull h;
  for (int k = 0; k < nofp; ++k) {
    h.x.push_back(X[k]);
    h.y.push_back(Y[k]);
    h.z.push_back(Z[k]);
  }
  // Engine numbers count from 1 with 0 for none; the checker's from 0.
  auto cell = [](int n) { return n - 1; };
  h.vedge.assign(nofp, -1);
  for (int v = 1; v <= maxv; ++v) {
    // SNEXT entry 1 marks a vertex in use. Slot maxv can be listed, but only points up to nofp get
    // a vedge.
    if (SNEXT[v - 1] != 1) continue;
    h.vertices.push_back(cell(v));
    // cell maps the engine's "none" (0) to -1 and engine cell 5 to checker cell 4.
    if (v <= nofp) h.vedge[v - 1] = cell(VEDGE[v - 1]);
  }
  h.fedge.assign(FEDGE.size(), -1);
  for (size_t f = 1; f <= FEDGE.size(); ++f) {
    if (FMARK[f - 1] != 1) continue;
    h.faces.push_back(cell(static_cast<int>(f)));
    h.fedge[f - 1] = cell(FEDGE[f - 1]);
  }
  h.cell.assign(V1.size(), hullcheck::Edge{-1, -1, -1, -1, -1, -1, -1, -1});
  for (size_t e = 1; e <= V1.size(); ++e) {
    if (EMARK[e - 1] != 1) continue;
    const size_t k = e - 1;
    h.edges.push_back(cell(static_cast<int>(e)));
    h.cell[k] = hullcheck::Edge{cell(V1[k]), cell(V2[k]), cell(F1[k]),
                                cell(F2[k]), cell(W1[k]), cell(W2[k]),
                                cell(W3[k]), cell(W4[k])};
  }
  return h;
}

std::string Chull3Run::RingFault() const {
  // IVSTAR, the ring start, is kept in IHULL word 9.
  const int start = IHULL[8];
  if (start < 1 || start > nofp) return "IVSTAR out of range";
  if (GROUP[0] != start) return "GROUP(1) is not IVSTAR";
  std::vector<char> seen(maxv + 1, 0);
  int count = 0, v = start;
  do {
    if (v < 1 || v > nofp) return "ring leaves the points";
    if (seen[v]) return "ring passes a vertex twice";
    seen[v] = 1;
    ++count;
    if (SNEXT[v - 1] != 1) return "ring vertex without VUSED";
    const int w = VNEXT[v - 1];
    // Each step checks that VPREV of the next vertex leads back, so VPREV is the exact inverse of
    // VNEXT along the ring.
    if (w < 1 || w > nofp || VPREV[w - 1] != v) return "VPREV does not invert VNEXT";
    v = w;
  } while (v != start);
  int used = 0;
  // The used count covers all maxv slots. A flagged vertex off the ring therefore makes it differ
  // from the ring length.
  for (int k = 0; k < maxv; ++k) used += SNEXT[k] == 1;
  for (int k = 0; k < maxv; ++k)
    if (SNEXT[k] != 0 && SNEXT[k] != 1) return "VUSED is not a flag";
  if (used != count) return "VUSED holds points off the ring";
  return "";
}

std::string Chull3Run::Fault() const {
  std::string r = RingFault();
  // CheckHull runs only once the ring is sound.
  return r.empty() ? hullcheck::CheckHull(Hull()) : r;
}

}  // namespace chull3test
