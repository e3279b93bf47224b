// The check of the fuzzers: a property that does not hold stops the run
// where it failed, with the input that made it fail.
#pragma once

namespace fuzz {

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace fuzz
