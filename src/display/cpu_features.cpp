/*
 * Asks a CpuidSource which vector and bit instructions can be used. DetectCpuFeatures picks the
 * leaf and bits to read by the vendor string, while the AVX2 and bit manipulation checks ignore
 * the vendor and rely on the highest leaf reported. The overloads without a parameter run the same
 * code on a HardwareCpuid.
 */
#include "display/cpu_features.h"

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define NW_HAVE_CPUID 1
#endif

namespace nw {

bool HardwareCpuid::available() const {
#ifdef NW_HAVE_CPUID
    // On 32-bit processors this also performs the flags-register test.
    return __get_cpuid_max(0, nullptr) != 0;
#else
    return false;
#endif
}

CpuidRegisters HardwareCpuid::query(uint32_t leaf) const {
    CpuidRegisters r;
#ifdef NW_HAVE_CPUID
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);  // sub-leaf 0 where a leaf has several
#else
    (void)leaf;
#endif
    // Without CPUID support in the build the registers stay at their zero defaults.
    return r;
}

// XGETBV raises an invalid-opcode fault unless the system has enabled it, so callers must check
// bit 27 of leaf 1 ECX first, as DetectAvx2 does.
uint64_t HardwareCpuid::savedStates() const {
#ifdef NW_HAVE_CPUID
    uint32_t low = 0, high = 0;
    // ECX = 0 selects XCR0; the 64-bit result arrives split over EDX and EAX.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low | (uint64_t{high} << 32);
#else
    return 0;
#endif
}

namespace {

inline bool bit(uint32_t v, int n) { return (v >> n) & 1u; }

uint8_t standardFeatures(const CpuidSource &source) {
    const uint32_t edx = source.query(1).edx;
    if (!bit(edx, 23)) return 0;
    uint8_t f = kCpuMmx;
    // SSE brings the extended MMX integer instructions with it, so both flags are set from one
    // bit.
    if (bit(edx, 25)) f = kCpuMmx | kCpuMmxExt | kCpuSse;
    if (bit(edx, 26)) f |= kCpuSse2;
    return f;
}

// Leaf 0x80000000 returns the highest extended leaf in EAX. Leaf 0x80000001 must not be
// interpreted before this test.
bool hasExtendedLeaf(const CpuidSource &source) { return source.query(0x80000000u).eax >= 0x80000001u; }

}  // namespace

uint8_t DetectCpuFeatures(const CpuidSource &source) {
    if (!source.available()) {
        std::fputs("CPUID instruction not supported\n", stderr);
        return 0;
    }
    const CpuidRegisters leaf0 = source.query(0);
    char vendorText[12];
    // The twelve vendor letters come in the order EBX, EDX, ECX, not in register order.
    std::memcpy(vendorText, &leaf0.ebx, 4);
    std::memcpy(vendorText + 4, &leaf0.edx, 4);
    std::memcpy(vendorText + 8, &leaf0.ecx, 4);
    const std::string vendor(vendorText, 12);

    if (vendor == "GenuineIntel") {
        std::fputs("Intel CPU detected\n", stderr);
        return standardFeatures(source);
    }
    if (vendor == "AuthenticAMD") {
        std::fputs("AMD CPU detected\n", stderr);
        if (!hasExtendedLeaf(source)) return standardFeatures(source);
        const uint32_t edx = source.query(0x80000001u).edx;
        // Without MMX nothing else is reported. This path can set the MMX, extended MMX and 3DNow!
        // flags, but neither SSE flag.
        if (!bit(edx, 23)) return 0;
        uint8_t f = kCpuMmx;
        if (bit(edx, 31)) f |= kCpu3dNow;
        if (bit(edx, 22)) f |= kCpuMmxExt;
        return f;
    }
    if (vendor == "CentaurHauls") {
        std::fputs("VIA CPU detected\n", stderr);
        if (!hasExtendedLeaf(source)) return standardFeatures(source);
        const uint32_t edx = source.query(0x80000001u).edx;
        // Here the three bits are independent: a missing MMX bit does not clear the others.
        uint8_t f = 0;
        if (bit(edx, 31)) f |= kCpu3dNow;
        if (bit(edx, 23)) f |= kCpuMmx;
        if (bit(edx, 24)) f |= kCpuMmxExt;
        return f;
    }
    if (vendor == "CyrixInstead") {
        // EAX of leaf 0 is the highest standard leaf; only the value 2 leads to the extended leaf.
        if (leaf0.eax != 2) return standardFeatures(source);
        const uint32_t eax = source.query(0x80000001u).eax;
        if (!bit(eax, 23)) return 0;
        return bit(eax, 24) ? (kCpuMmx | kCpuMmxExt) : kCpuMmx;
    }
    // Any other vendor string gets no flags, whatever its feature bits say.
    return 0;
}

bool DetectAvx2(const CpuidSource &source) {
    if (!source.available() || source.query(0).eax < 7) return false;
    const uint32_t ecx = source.query(1).ecx;
    if (!bit(ecx, 27) || !bit(ecx, 28)) return false;         // no XGETBV, or no AVX
    // Both bits must be set: 0x7 passes, 0x3 does not, because the upper register halves would be
    // lost on a task switch.
    if ((source.savedStates() & 0x6u) != 0x6u) return false;  // SSE and AVX states
    return bit(source.query(7).ebx, 5);
}

bool DetectAvx2() { return DetectAvx2(HardwareCpuid{}); }

bool DetectBitManipulation(const CpuidSource &source) {
    if (!source.available() || source.query(0).eax < 7 || !hasExtendedLeaf(source)) return false;
    const uint32_t ebx = source.query(7).ebx;
    // The bits are BMI1 and BMI2 in leaf 7 and LZCNT in the extended leaf; one missing makes the
    // whole answer false.
    return bit(ebx, 3) && bit(ebx, 8) && bit(source.query(0x80000001u).ecx, 5);
}

bool DetectBitManipulation() { return DetectBitManipulation(HardwareCpuid{}); }

uint8_t DetectCpuFeatures() { return DetectCpuFeatures(HardwareCpuid{}); }

int HasMmx(const CpuidSource &source) {
    const uint8_t flags = DetectCpuFeatures(source);
    std::fprintf(stderr, "ffsupport %d\n", flags);
    // The result is 0 or 1, because kCpuMmx is the lowest bit.
    return flags & kCpuMmx;
}

int HasMmx() { return HasMmx(HardwareCpuid{}); }

}  // namespace nw
