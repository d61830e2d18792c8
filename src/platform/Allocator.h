#pragma once

// Start-up makes and frees a few buffers of some hundred KiB: a font engine copies a whole
// font table to look at it (the bitmap location table of the Song face is 400 KiB, copied
// once for the regular and once for the bold engine). glibc gives each buffer over 128 KiB
// a mapping of its own and unmaps it when freed, and trims the heap once 128 KiB lie free
// at its top, so every such buffer takes a page fault for each of its pages, each time.
// On a virtual machine a fault costs microseconds.
namespace tollvane::memory {

// Keeps buffers up to 1 MiB in the heap and up to 4 MiB of freed memory at its top, so
// the next buffer reuses pages already mapped. Called first thing in main, before any
// thread starts; does nothing under an allocator other than glibc's.
void keepFreedMemoryForReuse();

} // namespace tollvane::memory
