/*
 * Gives the header's internal-linkage loop an externally linked copy, built without a target
 * override.
 */
#include "rotation.h"

#include "byte_rotation.h"

namespace caesar::detail {

void rotatePortable(const unsigned char* __restrict in, unsigned char* __restrict out,
                    std::size_t size, int offset)
{
    rotateBytes(in, out, size, offset);
}

} // namespace caesar::detail
