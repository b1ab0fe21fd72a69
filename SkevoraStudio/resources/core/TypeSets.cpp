#include "SkevoraStudio/resources/core/TypeSets.h"

namespace skevora {

const std::vector<int>& TypeSet(TypeSetKind kind)
{
    static const std::vector<int> sets[] = {
        {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 17}, // all elementary
        {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15},     // numeric and boolean
        {2, 3, 4, 5, 6, 7, 9, 10, 11, 15},        // numeric
        {1, 2, 3, 4, 5, 6, 7, 9, 10, 11},         // integer and boolean
        {2, 3, 4, 5, 6, 7, 9, 10, 11},            // integer
        {17},                                     // string
        {1},                                      // boolean
    };
    return sets[static_cast<int>(kind)];
}

} // namespace skevora
