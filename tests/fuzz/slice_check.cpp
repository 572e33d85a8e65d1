#include "slice_check.h"

#include <cstdlib>
#include <cstring>

#include "guard.h"
#include "imaging.h"
#include "slices.h"

#ifndef FUZZ_SLICE_DIR
#error "the fuzz build names the directory of valid slices"
#endif

namespace {

// Endings of the lister's own messages and of the reader's messages that a
// slice name can bring about.
const char *const kEndings[] = {
    " : name file not open.\n",       " : too long line.\n",
    " : no image file name.\n",       " : missing image file name.\n",
    " : directory not open.\n",       " : unknown sorting option.\n",
    " : no memory for paths.\n",      " : no memory for path.\n",
    " : file not found.\n",           " : unexpected end of file.\n",
};

bool EndsWith(const std::string &s, const char *tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The file a name reaches from the directory: its last part, after empty
// parts and "." parts, which stay in the same directory.
std::string LastPart(const std::string &name) {
  std::string last;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (!last.empty()) return "";  // a slice is no directory
    last = part;
  }
  return last;
}

}  // namespace

bool StaysInSliceDirectory(const uint8_t *data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i)
    if (data[i] == '.' && data[i + 1] == '.') return false;
  return true;
}

void CheckSlices(const std::string &naming) {
  const char *dir = FUZZ_SLICE_DIR;
  int nx = -1, ny = -1, count = -1, bps = -1;
  char **paths = nullptr;
  Outcome o = Guarded([&] { paths = CheckSliceImages(dir, naming.c_str(), &nx, &ny, &count, &bps); });
  if (!o.returned) {
    if (o.status != 1) FuzzFail("exit status other than 1", o.messages);
    // The name in front of the message is the user's text and may hold
    // anything, newlines included; the message ends the output.
    bool known = false;
    for (const char *ending : kEndings) known = known || EndsWith(o.messages, ending);
    if (!known) FuzzFail("unknown message", o.messages);
    return;
  }
  if (!o.messages.empty()) FuzzFail("messages from a good list", o.messages);
  if (count < 1) FuzzFail("empty list returned", o.messages);
  // The frame is the largest width and height of the slices listed.
  const std::string prefix = std::string(dir) + "/";
  int wantX = 0, wantY = 0, wantBits = 0;
  for (int i = 0; i < count; ++i) {
    std::string path = paths[i];
    if (path.compare(0, prefix.size(), prefix) != 0) FuzzFail("path outside the directory", path + "\n");
    const SliceSpec *slice = FindSlice(LastPart(path.substr(prefix.size())).c_str());
    if (slice == nullptr) FuzzFail("path of no slice", path + "\n");
    if (slice->width > wantX) wantX = slice->width;
    if (slice->height > wantY) wantY = slice->height;
    if (slice->bits > wantBits) wantBits = slice->bits;
    free(paths[i]);
  }
  free(paths);
  if (nx != wantX || ny != wantY || bps != wantBits) FuzzFail("wrong frame", naming + "\n");
}
