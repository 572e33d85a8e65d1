// The image library: fatal errors, range lists, corner chains, the TIFF
// reader and writer, and slice lists of a stack.
#pragma once

#include <cstdint>
#include <cstdio>

// An image as `height` pointers to rows of `width` raw 16-bit samples, row 0
// first in the file.  ReadImageFile allocates each row and the pointer array
// with malloc; the owner frees each row, then the array.
using ImageRows = uint16_t **;

// Writes message and a newline to standard error and ends the process with
// status 1.
[[noreturn]] void Error(const char *message);

// Fills table[0..max] with 1 for every value the list names and 0 elsewhere.
// A malformed list ends the process with "bad range list.".
void RangeList(const char *list, unsigned max, unsigned char *table);

// Adds the row corner (x, y) and its lower corner (x, y + 1) to the convex
// chain whose last vertex has index last, dropping vertices that are no longer
// strictly convex, and returns the new last index.
int Append(int last, int *X, int *Y, int x, int y);

// The two corner chains of one object: the left side holds the first object
// column of every row, the right side minus the last column (read back as
// 1 - RX).  Each array needs room for one vertex per row from the first row
// to the last row plus one.  lastL and lastR are -1 until a row is added.
struct CornerChainPair {
  int *LX, *LY;
  int *RX, *RY;
  int lastL, lastR;
};

inline void ClearChainPair(CornerChainPair &pair) { pair.lastL = pair.lastR = -1; }

// Adds row r, whose first object column is first and last last; rows come in
// increasing order.  The first row sets both chains by hand to the corners
// (x, r) and (x, r + 1); every later row goes through Append.  Returns false
// when the row started the chains.
bool AddChainRow(CornerChainPair &pair, int r, int first, int last);

// Writes the vertices of both chains by ascending y, the left vertex first
// where both have one at the same y, as (LX, LY, z) and (1 - RX, RY, z), to
// X, Y, Z.  Returns their number (0 for an empty pair).
int MergeChainPair(const CornerChainPair &pair, int z, int *X, int *Y, int *Z);

// Walks once around the polygon the pair bounds, counter-clockwise as seen
// on the image (whose y axis points down): down the left chain from vertex 0
// to lastL, then back up the right chain from lastR to 0, read back as
// 1 - RX.  Calls visit(x, y) for each vertex in that order; an empty pair
// visits nothing.
template <class Visit>
void ForEachRingVertex(const CornerChainPair &pair, Visit visit) {
  for (int i = 0; i <= pair.lastL; ++i) visit(pair.LX[i], pair.LY[i]);
  for (int j = pair.lastR; j >= 0; --j) visit(1 - pair.RX[j], pair.RY[j]);
}

// The root of label in a union-find table of labels (an entry of 0 means
// root), with every entry on the way set to it.  Iterative: a chain of
// parents can be as long as the number of labels.
template <typename Label>
Label Trace(Label *parents, Label label) {
  Label root = label;
  while (parents[root] != 0) root = parents[root];
  while (parents[label] != 0) {
    Label next = parents[label];
    parents[label] = root;
    label = next;
  }
  return root;
}

// Reads the first image of a TIFF file.  Every out-pointer may be null; only
// what is asked for is read and checked.  Every failure ends the process with
// "path : message".  Returns the status of closing the file.
int ReadImageFile(const char *path, int *width, int *height, int *bitsPerSample,
                  ImageRows *rows, char **description);

// Reads the width, height and bits per sample of the first image of a TIFF
// file, as ReadImageFile does, and also everything a full read checks before
// it allocates rows: the layout, the strip arrays, and that the strips can
// give every sample.  An image that fails there ends the process with the
// message reading it gives.  Returns the status of closing the file.
int CheckImageFile(const char *path, int *width, int *height, int *bitsPerSample);

// Builds the list of slice paths from a directory and a naming argument
// (a name file, an inline list "-a b c", or a listing "-", "--r", "--n",
// "--rn", "--nr").  Each path is the directory, '/', and the slice name.
// Every slice goes through CheckImageFile, so a slice that cannot be read
// ends the run before a frame is sized from it.
// Every non-null out-pointer receives the largest width, the largest height,
// the number of slices and the largest BitsPerSample.
char **CheckSliceImages(const char *directory, const char *nameSpec, int *nx, int *ny,
                        int *count, int *bitsPerSample);

// Reads the first image of a TIFF file straight into the first width
// samples of the first height rows of a frame of ny rows of nx samples, when
// it fits; returns false, having decoded nothing, when it does not.  Fails
// as ReadImageFile does.
bool ReadImageIntoFrame(const char *path, int nx, int ny, ImageRows frame, int *width, int *height);

// Reads one slice into the top-left of a frame of ny rows of nx samples and
// sets the rest of the frame to 0.
void ReadSliceImage(const char *path, int nx, int ny, ImageRows rows);

// Writes rows as a single-image LZW TIFF in the host byte order: a palette
// image with the colour map red, green, blue (2^bitsPerSample entries each).
void StoreImageFile_CM(const char *path, int width, int height, int bitsPerSample,
                       const uint16_t *red, const uint16_t *green, const uint16_t *blue,
                       ImageRows rows, const char *description);

// The same as a bilevel or grey image without a colour map.
void StoreImageFile(const char *path, int width, int height, int bitsPerSample,
                    ImageRows rows, const char *description);

// Flushes standard output and checks it for any write that failed during the
// run.  A failure ends the process with "standard output not written.".
// Returns 0, the exit status of a run that gets this far.
int FinishOutput();

// Opens a result file that takes the place of path only once it is complete:
// the bytes go to a temporary file beside it (beside the file a symbolic link
// names), which CommitOutputFile renames into place with the mode, owner,
// group, access ACL and extended attributes of the file it replaces, or, for
// a new file, with what a plain create gives it there.  A run that ends
// before that (any exit, fatal or not, or any signal at its default action
// that ends a process but SIGKILL and the signals of a fault in the program)
// removes the temporary, so an earlier file of that name stays as it was.  A device or pipe, a file
// with several hard links, a file whose owner or attributes the temporary may
// not take, and a file in a directory that takes no new file are written in
// place.  Returns null when no file can be opened, for an existing file the
// user may not write, and when no temporary can be made or take the likeness
// for any other reason (no free inode or a used-up quota, say).  One such
// file is open at a time.
FILE *OpenOutputFile(const char *path);

// Flushes and closes the stream of OpenOutputFile and puts the file in place.
// Returns false, with the temporary removed, when any write, the close or the
// rename failed.
bool CommitOutputFile(FILE *stream);
