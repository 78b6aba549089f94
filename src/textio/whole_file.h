// Files that must not exist yet (density maps, the peak files, the symmetry
// table) are written under a temporary name beside their own and take that
// name only when they are complete: a run that is killed or meets a full
// disk never leaves a cut file under a name that a later run, a viewer or
// the search for a free name would take for a whole one.
#pragma once

#include <string>

namespace quilmo {

// The temporary name of `path`: "<path>.part<process id>".
std::string part_name(const std::string& path);

// Creates the empty temporary file of `path`.  False, with the reason noted
// for last_io_error(), when `path` exists already (EEXIST: it is never
// touched) or the file cannot be made.
bool create_part(const std::string& path);

// The complete temporary file takes the name `path`, which must still be
// free.  False, with the reason noted (EEXIST when another file took the
// name meanwhile), when it cannot; the temporary file is gone either way.
bool publish_part(const std::string& path);

// Removes the temporary file of `path`, if there is one.
void discard_part(const std::string& path);

// The end of a temporary file: published when `whole`, else discarded.
// True when the file took its name.
bool finish_part(const std::string& path, bool whole);

}  // namespace quilmo
