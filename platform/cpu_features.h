// What the processor the program runs on can do, asked once: the one place that
// decides whether code built for an instruction set beyond the build's baseline may
// run. On a processor or a build without such sets every answer is false.
#pragma once

namespace qv::cpu {

// 256-bit integer vectors (AVX2) are there and the system keeps their registers.
bool HasAvx2();

}  // namespace qv::cpu
