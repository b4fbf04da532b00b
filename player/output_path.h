// Where a headless output is written, and the checks that keep what is not
// ours. A file is written under a temporary name beside it and renamed when
// complete. A new PNG folder is made under a temporary name beside it and
// renamed; an existing one (empty, or holding an earlier render's frames) is
// written into: the frames go to a temporary folder inside it and are moved
// in when complete, so the folder keeps its inode, mode and group. A render's
// folder holds a marker file naming its frames; only those are replaced.
#pragma once

#include <string>

#include "output_format.h"

// The marker a PNG render leaves in its folder.
constexpr char kFramesMarker[] = ".glimmerax-frames";

// The name of frame `index` in a PNG folder: "000000.png", "000001.png", ...
std::string PngFrameName(long index);

struct OutputPlace {
  const OutputFormat* format = nullptr;
  std::string path;          // the final name, without trailing slashes
  bool existing = false;     // a folder that is there already: written into
  long earlier_frames = 0;   // frames of an earlier render in it
  std::string temp;          // the file, or the folder of frames, meanwhile
};

// Checks the output name and makes its temporary file or folder. Nothing is
// ever replaced through a symbolic link; a folder is used only when it is
// empty or holds an earlier render's frames alone. False with the reason.
bool PrepareOutput(OutputPlace* place, const std::string& path, std::string* error);

// Gives the complete output its name: `frames` frames of `width` x `height`
// for a folder. False with the reason; the temporary output is then gone.
bool PlaceOutput(OutputPlace* place, long frames, int width, int height, std::string* error);

// Removes the temporary output; an existing folder keeps what it held.
void RemoveTemporaryOutput(OutputPlace* place);

// The marker of a split render's working folder: it names the render, so that
// a later render into the same place removes what one that was killed left.
constexpr char kRenderMarker[] = ".glimmerax-render";

// A split render's working folder, marked as this render's: for a file, a
// new folder beside it that the temporary output moves into; for a folder of
// frames, its temporary folder. False with the reason.
bool MakeJobsFolder(OutputPlace* place, std::string* folder, std::string* error);

// Removes a folder and all it holds; symbolic links are removed, not followed.
void RemoveTree(const std::string& path);
