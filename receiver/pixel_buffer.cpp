#include "receiver/pixel_buffer.h"

#include <atomic>

namespace {

// Each block starts with a header that remembers its size, so a spare can be matched to a request. A whole
// cache line, so that the pixels after it start on one.
struct alignas(PIXEL_BUFFER_ALIGNMENT) BlockHeader {
    size_t bytes;
};

std::atomic<BlockHeader*> g_spareBlocks[SPARE_PIXEL_BUFFER_SLOTS];
// Set when the spares were let go; until the next frame is built, buffers of frames still held elsewhere
// go back to the system instead of refilling the slots.
std::atomic<bool> g_sparesRetired{false};

BlockHeader* HeaderOf(void* data) {
    return static_cast<BlockHeader*>(data) - 1;
}

void* DataOf(BlockHeader* header) {
    return header + 1;
}

void FreeBlock(BlockHeader* header) {
    ::operator delete(header, std::align_val_t(PIXEL_BUFFER_ALIGNMENT));
}

// Puts a block into a free slot; frees it when every slot is taken.
void KeepOrFree(BlockHeader* header) {
    for (std::atomic<BlockHeader*>& slot : g_spareBlocks) {
        BlockHeader* expected = nullptr;
        if (slot.compare_exchange_strong(expected, header)) {
            return;
        }
    }
    FreeBlock(header);
}

}  // namespace

void* AcquirePixelBlock(size_t bytes) {
    g_sparesRetired.store(false);
    BlockHeader* found = nullptr;
    for (std::atomic<BlockHeader*>& slot : g_spareBlocks) {
        BlockHeader* spare = slot.exchange(nullptr);
        if (spare == nullptr) {
            continue;
        }
        if (found == nullptr && spare->bytes == bytes) {
            found = spare;
        } else if (spare->bytes == bytes) {
            KeepOrFree(spare);
        } else {
            // Frames changed size: a spare of the old size would only pin memory.
            FreeBlock(spare);
        }
    }
    if (found != nullptr) {
        return DataOf(found);
    }
    BlockHeader* header = static_cast<BlockHeader*>(
        ::operator new(sizeof(BlockHeader) + bytes, std::align_val_t(PIXEL_BUFFER_ALIGNMENT)));
    header->bytes = bytes;
    return DataOf(header);
}

void ReleasePixelBlock(void* data, size_t bytes) {
    if (data == nullptr) {
        return;
    }
    BlockHeader* header = HeaderOf(data);
    if (bytes > MAX_SPARE_PIXEL_BUFFER_BYTES || g_sparesRetired.load()) {
        FreeBlock(header);
        return;
    }
    KeepOrFree(header);
}

size_t SparePixelBytes() {
    size_t total = 0;
    for (std::atomic<BlockHeader*>& slot : g_spareBlocks) {
        // Only a test at rest reads this; a concurrent acquire could free the block under us.
        if (BlockHeader* spare = slot.load()) {
            total += spare->bytes;
        }
    }
    return total;
}

void ClearSparePixelBuffers() {
    g_sparesRetired.store(true);
    for (std::atomic<BlockHeader*>& slot : g_spareBlocks) {
        if (BlockHeader* spare = slot.exchange(nullptr)) {
            FreeBlock(spare);
        }
    }
}
