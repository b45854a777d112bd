// Linked into a test variant of varnek.exe: an allocation that no system can satisfy, made
// before the entry runs, takes the program's allocation-failure path.

#include <cstddef>
#include <new>

// Kept where the compiler must assume a reader, so the allocation cannot be left out.
extern void* volatile varnek_absurd_block;
void* volatile varnek_absurd_block = [] {
    volatile std::size_t size = std::size_t{1} << 62;
    return ::operator new(size);
}();
