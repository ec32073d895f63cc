// Processor feature detection through the CPUID instruction. The register
// source is an interface so that tests can play any processor.
#pragma once

#include <cstdint>

namespace nw {

inline constexpr uint8_t kCpuMmx = 0x01;
inline constexpr uint8_t kCpuMmxExt = 0x02;
inline constexpr uint8_t kCpu3dNow = 0x04;
inline constexpr uint8_t kCpuSse = 0x08;
inline constexpr uint8_t kCpuSse2 = 0x10;

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

class CpuidSource {
public:
    virtual ~CpuidSource() = default;
    // Whether the processor has the CPUID instruction at all.
    virtual bool available() const = 0;
    virtual CpuidRegisters query(uint32_t leaf) const = 0;
    // The register states the operating system saves (XCR0); asked only when
    // the processor reports that it can be read.
    virtual uint64_t savedStates() const { return 0; }
};

// The processor this program runs on (nothing on non-x86 builds).
class HardwareCpuid final : public CpuidSource {
public:
    bool available() const override;
    CpuidRegisters query(uint32_t leaf) const override;
    uint64_t savedStates() const override;
};

uint8_t DetectCpuFeatures(const CpuidSource &source);
uint8_t DetectCpuFeatures();

// Whether the 256-bit integer vector instructions (AVX2) can be used: the
// processor has them and the operating system saves the wide registers.
bool DetectAvx2(const CpuidSource &source);
bool DetectAvx2();

// Whether the bit instructions LZCNT, BMI1 and BMI2 are there (on a
// processor without LZCNT its encoding runs as BSR, with other results).
bool DetectBitManipulation(const CpuidSource &source);
bool DetectBitManipulation();

// Detects, reports the flags on the error stream and returns the MMX bit.
int HasMmx(const CpuidSource &source);
int HasMmx();

}  // namespace nw
