// Slice lists: the directory and the naming argument of a stack become
// the ordered list of slice paths and the frame size.  Names come from a name
// file, an inline list "-a b c" or the directory itself, sorted by name or by
// the number in the name.  Every slice's header is read once while the list
// is built.
#include <dirent.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging.h"

namespace {
namespace lister {

// ---------------------------------------------------------------------------
// State of one CheckSliceImages call.  The comparators read DirLen during the
// sort.

// The directory argument followed by '/', on the heap so that no directory
// argument is too long for it.
char *Directory;
size_t DirLen;  // offset of the slice name inside every path
int nx, ny, bps;

// Prints "name : message." and ends the process.
[[noreturn]] void Error(const char *name, const char *message) {
  fprintf(stderr, "%s : %s.\n", name, message);
  exit(1);
}

// A new path made of Directory and the first len bytes of name, after reading
// that slice's header to widen the frame.  The header is checked as a full
// read checks it before taking memory for rows: the frame comes from these
// sizes, so a small slice that claims a huge image must not size it.
char *Peep(const char *name, size_t len) {
  char *path = static_cast<char *>(malloc(DirLen + len + 1));
  if (path == nullptr) Error(Directory, "no memory for path");
  memcpy(path, Directory, DirLen);
  memcpy(path + DirLen, name, len);
  path[DirLen + len] = '\0';
  int width, height, bits;
  CheckImageFile(path, &width, &height, &bits);
  if (width > nx) nx = width;
  if (height > ny) ny = height;
  if (bits > bps) bps = bits;
  return path;
}

char **Alloc(long n) {
  char **paths = nullptr;
  if (static_cast<unsigned long>(n) <= SIZE_MAX / sizeof *paths) paths = static_cast<char **>(malloc(n * sizeof *paths));
  if (paths == nullptr) Error(Directory, "no memory for paths");
  return paths;
}

// ---------------------------------------------------------------------------
// Sources of names.  Each is read twice, once to count and once to fill an
// array of exactly that size; Next gives the next name (not terminated) and
// its length, or returns false at the end.

// The next word at or after *p: a run of non-blank characters, as the "%s"
// conversion reads one.  Scanning resumes behind it.
bool NextWord(const char **p, const char **word, size_t *len) {
  const char *s = *p;
  while (isspace(static_cast<unsigned char>(*s))) ++s;
  if (*s == '\0') return false;
  const char *e = s;
  while (*e != '\0' && !isspace(static_cast<unsigned char>(*e))) ++e;
  *word = s;
  *len = static_cast<size_t>(e - s);
  *p = e;
  return true;
}

// Name file: the first word of every line that holds one.  A line may hold
// at most 1021 characters before its newline.
const char *nameFile;
FILE *names;
char line[1023];

bool NextFileName(const char **word, size_t *len) {
  for (;;) {
    int c = getc(names);
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && c != '\n') {
      if (n == 1021) Error(nameFile, "too long line");
      line[n++] = static_cast<char>(c);
      c = getc(names);
    }
    line[n] = '\0';
    const char *p = line;
    if (NextWord(&p, word, len)) return true;
  }
}

// Inline list: the words of the text behind the leading '-'.
const char *inlineList;
const char *inlineNext;

bool NextInlineName(const char **word, size_t *len) { return NextWord(&inlineNext, word, len); }

// Directory listing: every entry but "." and "..".
DIR *listing;

bool NextEntry(const char **word, size_t *len) {
  while (struct dirent *entry = readdir(listing)) {
    const char *d = entry->d_name;
    if (strcmp(d, ".") == 0 || strcmp(d, "..") == 0) continue;
    *word = d;
    *len = strlen(d);
    return true;
  }
  return false;
}

// Counts the names of a source, then rewinds it and peeps each of them into a
// new array.  who is the name the source's failures print.
char **Collect(bool (*next)(const char **, size_t *), void (*restart)(), const char *who, int *count) {
  const char *word;
  size_t len;
  long n = 0;
  while (next(&word, &len)) {
    if (n == INT_MAX) Error(Directory, "no memory for paths");
    ++n;
  }
  if (n == 0) Error(who, "no image file name");
  char **paths = Alloc(n);
  restart();
  for (long i = 0; i < n; ++i) {
    if (!next(&word, &len)) Error(who, "missing image file name");
    paths[i] = Peep(word, len);
  }
  *count = static_cast<int>(n);
  return paths;
}

void RewindNameFile() { rewind(names); }
void RewindInlineList() { inlineNext = inlineList; }
void RewindListing() { rewinddir(listing); }

// ---------------------------------------------------------------------------
// Orders of a listing.

// Finds the number that starts at the first '+', '-' or digit of the name
// part of path: an optional sign, digits with at most one decimal point, and
// an optional exponent.  Returns 1 and stores it when there is one.
int Numeric(const char *path, double *value) {
  const char *start = strpbrk(path + DirLen, "+-0123456789");
  if (start == nullptr) return 0;
  const char *p = start;
  if (*p == '+' || *p == '-') ++p;
  const char *intPart = p;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
  bool digits = p > intPart;
  if (*p == '.') {
    const char *fraction = ++p;
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
    digits = digits || p > fraction;
  }
  if (!digits) return 0;
  // strtod would also take hexadecimal after "0x"; only the decimal digits
  // found above count, so a leading zero before an 'x' is the whole number.
  if (intPart[0] == '0' && (intPart[1] == 'x' || intPart[1] == 'X')) {
    *value = *start == '-' ? -0.0 : 0.0;
    return 1;
  }
  *value = strtod(start, nullptr);
  return 1;
}

const char *NameOf(const void *element) { return *static_cast<char *const *>(element) + DirLen; }

int Normal(const void *a, const void *b) { return strcmp(NameOf(a), NameOf(b)); }

int Reverse(const void *a, const void *b) { return Normal(b, a); }

int Ascending(const void *a, const void *b) {
  double va, vb;
  int na = Numeric(*static_cast<char *const *>(a), &va);
  int nb = Numeric(*static_cast<char *const *>(b), &vb);
  if (na && nb) return va > vb ? 1 : va < vb ? -1 : 0;
  if (na) return 1;
  if (nb) return -1;
  return Normal(a, b);
}

int Descending(const void *a, const void *b) { return Ascending(b, a); }

using Comparator = int (*)(const void *, const void *);

// The comparator that the naming argument of a listing asks for, or null.
Comparator Choose(const char *naming) {
  if (naming[1] == '\0') return Normal;
  char third = naming[2], fourth = third == '\0' ? '\0' : naming[3];
  if (third == 'r' && fourth == '\0') return Reverse;
  if (third == 'n' && fourth == '\0') return Ascending;
  if ((third == 'r' && fourth == 'n') || (third == 'n' && fourth == 'r')) return Descending;
  return nullptr;
}

char **List(const char *directory, const char *naming, int *count) {
  listing = opendir(directory);
  if (listing == nullptr) Error(directory, "directory not open");
  char **paths = Collect(NextEntry, RewindListing, directory, count);
  closedir(listing);
  // The option is looked at only once every header has been read.
  Comparator order = Choose(naming);
  if (order == nullptr) Error(naming + 1, "unknown sorting option");
  qsort(paths, static_cast<size_t>(*count), sizeof *paths, order);
  return paths;
}

char **Check(const char *directory, const char *naming, int *count) {
  size_t dirArg = strlen(directory);
  free(Directory);
  Directory = static_cast<char *>(malloc(dirArg + 2));
  if (Directory == nullptr) Error(directory, "no memory for path");
  memcpy(Directory, directory, dirArg);
  Directory[dirArg] = '/';
  Directory[dirArg + 1] = '\0';
  DirLen = dirArg + 1;
  nx = ny = bps = 0;

  if (naming[0] != '-') {
    nameFile = naming;
    names = fopen(naming, "r");
    if (names == nullptr) Error(naming, "name file not open");
    char **paths = Collect(NextFileName, RewindNameFile, naming, count);
    fclose(names);
    return paths;
  }
  if (naming[1] != '\0' && naming[1] != '-') {
    inlineList = inlineNext = naming + 1;
    return Collect(NextInlineName, RewindInlineList, inlineList, count);
  }
  return List(directory, naming, count);
}

}  // namespace lister
}  // namespace

char **CheckSliceImages(const char *directory, const char *naming, int *nx, int *ny, int *count,
                        int *bitsPerSample) {
  int n;
  char **paths = lister::Check(directory, naming, &n);
  if (nx != nullptr) *nx = lister::nx;
  if (ny != nullptr) *ny = lister::ny;
  if (count != nullptr) *count = n;
  if (bitsPerSample != nullptr) *bitsPerSample = lister::bps;
  return paths;
}
