// What the two slice-list targets share: CheckSliceImages over the fuzz
// build's directory of valid slices (see make_slices.cpp), with a name
// naming argument made from the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The slice names a naming argument may reach, without "..", which would
// leave the slice directory for any file of the machine.
bool StaysInSliceDirectory(const uint8_t *data, size_t size);

// Runs CheckSliceImages(slice directory, naming) and checks its outcome: a
// list of paths under the directory with the frame of the slices it names,
// or status 1 with one known message line.
void CheckSlices(const std::string &naming);
