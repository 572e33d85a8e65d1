/*
 * Checks RangeList, which marks in a table of max + 1 flags each value named by a comma-separated
 * list of numbers and ranges, and which ends the process with "bad range list." on a malformed
 * list. Each list is first run through RunFunction, so a failure ends only the child. The same
 * list is then evaluated in the parent to read the flags it set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging.h"
#include "testcommon.h"

namespace {

using testcommon::RunFunction;

// The values a list selects, in ascending order, or the run's failure.
struct Selection {
  std::vector<unsigned> values;
  testcommon::RunResult run;
};

Selection Select(const char *list) {
  // 65536 flags cover the values 0 to 65535.
  static unsigned char table[65536];
  Selection s;
  s.run = RunFunction([&] { RangeList(list, 65535, table); });
  RangeList("", 65535, table);  // clears the parent's table
  // Evaluate in the parent too when the child succeeded.
  if (s.run.status == 0) {
    RangeList(list, 65535, table);
    for (unsigned v = 0; v < 65536; ++v)
      if (table[v]) s.values.push_back(v);
  }
  return s;
}

std::vector<unsigned> Range(unsigned a, unsigned b) {
  std::vector<unsigned> v;
  for (unsigned i = a; i <= b; ++i) v.push_back(i);
  return v;
}

struct ValidCase {
  const char *list;
  std::vector<unsigned> values;
};

TEST(RangeList, ValidListsSelectExactlyTheirValues) {
  // ",,3,,5-," selects 3 and then 5 to 65535, because empty items are skipped and an open end runs
  // to the bound.
  std::vector<unsigned> threeAndUp = Range(5, 65535);
  threeAndUp.insert(threeAndUp.begin(), 3);
  std::vector<unsigned> overlap = Range(2, 9);
  const ValidCase cases[] = {
      {"", {}},
      {",", {}},
      {",,,", {}},
      {",,3,,5-,", threeAndUp},
      {"-", Range(0, 65535)},
      {"-0", {0}},
      {"007", {7}},
      {"5-5", {5}},
      {"65535", {65535}},
      {"0-65535", Range(0, 65535)},
      {"-3", Range(0, 3)},
      {"9,1,5", {1, 5, 9}},
      {"5-9,2-6", overlap},
      {"00000000000000000000001", {1}},
  };
  for (const ValidCase &c : cases) {
    Selection s = Select(c.list);
    EXPECT_EQ(s.run.status, 0) << c.list;
    EXPECT_EQ(s.run.err, "") << c.list;
    EXPECT_EQ(s.values, c.values) << c.list;
  }
}

TEST(RangeList, MalformedListsEndWithTheMessage) {
  const char *cases[] = {"5-4", "5--", "+5", "1-2-3", "a", "65536", " 5", "5 ", "99999999999999999999",
                         "3,x", "--", "-5-", "1,,2a", "65535-65536", "-65536"};
  for (const char *list : cases) {
    testcommon::RunResult r = RunFunction([&] {
      unsigned char table[65536];
      RangeList(list, 65535, table);
    });
    EXPECT_EQ(r.status, 1) << list;
    EXPECT_EQ(r.err, "bad range list.\n") << list;
    EXPECT_EQ(r.out, "") << list;
  }
}

TEST(RangeList, SmallerBoundLimitsTheTable) {
  unsigned char table[11] = {};
  RangeList("3-", 10, table);
  // With bound 10, the open range "3-" stops at 10, and 11 is refused.
  for (unsigned v = 0; v <= 10; ++v) EXPECT_EQ(table[v], v >= 3 ? 1 : 0) << v;
  EXPECT_EQ(RunFunction([&] { RangeList("11", 10, table); }).status, 1);
}

}  // namespace
