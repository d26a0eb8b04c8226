#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace allocation_count {

bool counting = false;
long allocations = 0;

}  // namespace allocation_count

void* operator new(std::size_t size) {
    if (allocation_count::counting) ++allocation_count::allocations;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
