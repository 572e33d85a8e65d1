// Runs chull3 on a point set with the arrays sized as the programs size
// them, and reads the result back as a WingedHull for the checker.
#pragma once

#include <string>
#include <vector>

#include "chull3_internal.h"
#include "hull_check.h"
#include "pointsets.h"

namespace chull3test {

struct Chull3Run {
  int nofp = 0;
  int maxv = 0;
  std::vector<int> X, Y, Z, NAME, IHULL, VEDGE, FEDGE, V1, V2, F1, F2, W1, W2,
      W3, W4, GROUP, ORDER, VNEXT, VPREV, SNEXT, SPREV, EMARK, ESTACK, FMARK,
      FSTACK;

  // Points numbered from 1 in the given order, keys 0..n-1 as the programs
  // pass them unless keys are given.
  explicit Chull3Run(const pointsets::Points& p,
                     const std::vector<int>& keys = {});
  CHULL3_Args Args();
  CHULL3_Cells Cells();
  CHULL3_Work Work();
  void Run();
  // Fresh cell storage, as chull3 sets it up: capacities and free lists.
  void InitCells();

  // The result in 0-based numbering (point k is engine point k+1).
  hullcheck::WingedHull Hull() const;
  // Empty when the VNEXT ring from IVSTAR holds exactly the VUSED points,
  // VPREV runs it backwards and GROUP(1) is IVSTAR; otherwise the fault.
  std::string RingFault() const;
  // CheckHull and RingFault together.
  std::string Fault() const;
};

}  // namespace chull3test
