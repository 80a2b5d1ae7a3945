// The text of a path: its segment identifiers joined with "::", without a
// leading `::` and without generic arguments (`::std::boxed::Box::<F>::pin`
// gives "std::boxed::Box::pin").
#pragma once

#include <string>

#include "syntax/tree_fwd.h"

namespace qv {

std::string join_path_segments(const ParsedPath& path);

}  // namespace qv
