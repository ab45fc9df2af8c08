// Counts the bytes the program holds on the heap through operator new, and
// their peak, so that a benchmark can report the memory one load needs.
#ifndef VOK_BENCH_D3DX8_HEAP_METER_H
#define VOK_BENCH_D3DX8_HEAP_METER_H

#include <cstddef>

namespace vok::d3dx::bench {

size_t HeapInUse();
size_t HeapPeak();
// Starts a new peak from what is in use now.
void ResetHeapPeak();

}  // namespace vok::d3dx::bench

#endif  // VOK_BENCH_D3DX8_HEAP_METER_H
