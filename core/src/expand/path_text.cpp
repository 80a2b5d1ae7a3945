/*
 * Joins only the segment names of a path with `::`, so `std::vec::Vec<u8>` gives `std::vec::Vec`
 * and no segments give empty text.
 */
#include "expand/path_text.h"

#include "syntax/tree_types.h"

namespace qv {

std::string join_path_segments(const ParsedPath& path) {
    const auto& segments = path.segments.items;
    std::string text;
    text.reserve(segments.size() * 5);
    for (size_t i = 0; i < segments.size(); ++i) {
        text += segments[i].ident.text;
        if (i + 1 < segments.size()) text += "::";
    }
    return text;
}

}  // namespace qv
