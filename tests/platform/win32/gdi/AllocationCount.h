// Counts heap allocations of the whole program while `counting` is set (operator new is
// replaced in AllocationCount.cpp).
#pragma once

namespace allocation_count {

extern bool counting;
extern long allocations;

}  // namespace allocation_count
