#pragma once

#include <cstddef>

namespace platform {

// Large blocks (decoded pictures, texture storage, conversion buffers) are
// mapped on their own, unless the free space at the top of the heap holds
// them, and given back to the system when freed. By default the allocator
// raises that threshold to the largest block freed so far, after which such
// blocks come from the heap, where a freed one stays resident between
// smaller ones.
//
// Fixing the threshold also fixes the free space at the top of the heap
// past which the heap gives memory back, at the allocator's small default.
// The software rasteriser takes and frees a few megabytes of small blocks
// at every frame it draws (its lists of what each tile of the screen
// draws), so with that default the heap shrank after each frame and grew
// again at the next: tens of thousands of page faults a second, and about
// a third of a level's processor time at rest. The heap keeps up to
// kKeptHeapTopBytes free at its top instead. Called once, first thing in
// the program.
void GiveBackLargeBlocks();

// Blocks from this size up are mapped on their own.
inline constexpr std::size_t kLargeBlockBytes = 128 * 1024;
// The free space the heap keeps at its top rather than give back.
inline constexpr std::size_t kKeptHeapTopBytes = 8 * 1024 * 1024;

} // namespace platform
