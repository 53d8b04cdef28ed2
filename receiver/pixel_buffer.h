// Pixel storage for frames: a byte vector whose allocator skips the zero fill and keeps a few
// freed buffers for the next frames of the same size, so that a frame costs its copy and not
// fresh pages from the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

constexpr size_t SPARE_PIXEL_BUFFER_SLOTS = 4;
// Where every buffer's first pixel lies: on a cache line.
constexpr size_t PIXEL_BUFFER_ALIGNMENT = 64;
// Above this a buffer goes straight back to the system: huge frames must not pin memory.
constexpr size_t MAX_SPARE_PIXEL_BUFFER_BYTES = 64u * 1024 * 1024;

// Lock-free: called on either thread, also while `stateMutex` is held.
void* AcquirePixelBlock(size_t bytes);
void ReleasePixelBlock(void* data, size_t bytes);

// What the spare slots hold right now, in bytes (for tests; exact only while no frame is built or freed).
size_t SparePixelBytes();
// Frees every spare buffer, and every buffer released from now until the next frame is built: for when
// no frame of the present size is coming, so that frames still held elsewhere do not refill the slots.
void ClearSparePixelBuffers();

template <typename T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() noexcept = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / 2 / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(AcquirePixelBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { ReleasePixelBlock(p, n * sizeof(T)); }

    // Default-initialising: resize leaves the bytes as they are, the row copy writes every one.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const PixelAllocator<T>&, const PixelAllocator<U>&) noexcept {
    return true;
}
template <typename T, typename U>
bool operator!=(const PixelAllocator<T>&, const PixelAllocator<U>&) noexcept {
    return false;
}

using PixelBuffer = std::vector<uint8_t, PixelAllocator<uint8_t>>;
