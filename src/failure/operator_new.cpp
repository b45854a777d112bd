// The global allocation functions, replaced so that every allocation that cannot be satisfied,
// on any thread and in any form, ends in fail_allocation instead of an exception. The plain
// forms sit on malloc; the aligned forms keep the block's start just before the aligned address.

#include "src/failure/failure.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Asks malloc for at least one byte, so a zero-size request still gets a non-null block. On
// failure it reports the size that was asked for and does not return, so even the nothrow forms
// never hand back null.
void* allocate(std::size_t size) noexcept {
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    varnek::fail_allocation(size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    const auto align = static_cast<std::size_t>(alignment);
    // The alignment covers the worst-case padding needed to reach an aligned address, and the
    // extra pointer makes room for the stored block start; the rounding below needs align to be a
    // power of two, as align_val_t values are.
    const std::size_t extra = align + sizeof(void*);
    // Stops size + extra from wrapping around and reports the caller's size; for example, SIZE_MAX
    // - 8 with 4096 alignment fails here.
    if (size > SIZE_MAX - extra)
        varnek::fail_allocation(size);
    void* block = std::malloc(size + extra);
    if (block == nullptr)
        varnek::fail_allocation(size);
    // Rounds up from one pointer past the block's start, so a slot for the start is always left
    // before the aligned address. Example: block 0x1008, align 64: start 0x1010, aligned 0x1040,
    // and 0x1038 holds 0x1008.
    const auto start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    auto* aligned = reinterpret_cast<void**>((start + align - 1) & ~(align - 1));
    aligned[-1] = block;
    return aligned;
}

void release(void* pointer) noexcept {
    std::free(pointer);
}

// Frees the block start stored just before the aligned address, so it may only be given pointers
// from allocate_aligned; null is skipped because reading before it would be invalid.
void release_aligned(void* pointer) noexcept {
    if (pointer != nullptr)
        std::free(static_cast<void**>(pointer)[-1]);
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

// Every unaligned delete form goes straight to free, matching allocate's use of malloc.
void operator delete(void* pointer) noexcept {
    release(pointer);
}
void operator delete[](void* pointer) noexcept {
    release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    release(pointer);
}
// Every aligned delete form reads the stored block start, so a pointer must be released with the
// same family of forms, aligned or not, that allocated it.
void operator delete(void* pointer, std::align_val_t) noexcept {
    release_aligned(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    release_aligned(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    release_aligned(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    release_aligned(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    release_aligned(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    release_aligned(pointer);
}
