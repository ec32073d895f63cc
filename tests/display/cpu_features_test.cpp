/*
 * Checks the processor feature detectors against invented CPUID registers, so the results do not
 * depend on the machine running the tests. A fake source holds a register set for each leaf, a
 * detector queries it, and the test compares the returned flags or yes/no answer. The vendor tests
 * also compare the exact text written to stderr. Many cases leave a tempting feature bit in a leaf
 * that must not be consulted, so they fail if a detector skips a vendor or leaf-count check.
 */
#include "display/cpu_features.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace nw {
namespace {

// A leaf that was not filled in reads as all zeros, so a case lists just the registers that matter
// to it.
class FakeCpuid : public CpuidSource {
public:
    // Clearing this leaves the registers in place, so a detector has to ask available() before it
    // trusts them.
    bool hasCpuid = true;
    std::map<uint32_t, CpuidRegisters> leaves;

    // The vendor string is spread over ebx, edx and ecx in that order: "Genu", "ineI", "ntel".
    // Exactly 12 bytes are copied, so vendor must have at least 12 characters. The eax of leaf 0
    // is the highest basic leaf.
    FakeCpuid(const char *vendor, uint32_t maxLeaf) {
        CpuidRegisters r;
        r.eax = maxLeaf;
        std::memcpy(&r.ebx, vendor, 4);
        std::memcpy(&r.edx, vendor + 4, 4);
        std::memcpy(&r.ecx, vendor + 8, 4);
        leaves[0] = r;
    }
    // Sets eax and edx and keeps ebx and ecx. Returning the object lets the tables chain calls on
    // a temporary, which is copied into the case before it dies.
    FakeCpuid &leaf(uint32_t n, uint32_t eax, uint32_t edx) {
        leaves[n].eax = eax;
        leaves[n].edx = edx;
        return *this;
    }
    bool available() const override { return hasCpuid; }
    CpuidRegisters query(uint32_t n) const override {
        auto it = leaves.find(n);
        return it == leaves.end() ? CpuidRegisters{} : it->second;
    }
};

// The unsigned 1 keeps bit(31) well defined; n must be 0 to 31.
constexpr uint32_t bit(int n) { return 1u << n; }

struct VendorCase {
    const char *name;
    FakeCpuid cpu;
    uint8_t flags;
    const char *message;
};

TEST(CpuFeatures, VendorBranchesFromInjectedRegisters) {
    // Leaf 1 edx bits for MMX (23), SSE (25) and SSE2 (26). All three together give 0x1B, MMX
    // alone gives 0x01, and without MMX the result is 0 even if the SSE bits are set.
    const uint32_t std = bit(23) | bit(25) | bit(26);
    // AMD and VIA use leaf 0x80000001 when leaf 0x80000000 reports it in eax, and otherwise fall
    // back to leaf 1. The two are not merged: the first AMD case has SSE bits in leaf 1 yet
    // expects 0x03. Cyrix with a highest leaf of 2 reads its bits from eax of 0x80000001, not edx;
    // with 1 it uses leaf 1. An unlisted vendor gets 0 whatever its bits say.
    const VendorCase cases[] = {
        {"intel, mmx sse sse2", FakeCpuid("GenuineIntel", 1).leaf(1, 0, std), 0x1B, "Intel CPU detected\n"},
        {"intel, mmx only", FakeCpuid("GenuineIntel", 1).leaf(1, 0, bit(23)), 0x01, "Intel CPU detected\n"},
        {"intel, no mmx", FakeCpuid("GenuineIntel", 1).leaf(1, 0, bit(25) | bit(26)), 0,
         "Intel CPU detected\n"},
        {"amd, extended leaf",
         FakeCpuid("AuthenticAMD", 1)
             .leaf(1, 0, std)
             .leaf(0x80000000, 0x80000008, 0)
             .leaf(0x80000001, 0, bit(23) | bit(22)),
         0x03, "AMD CPU detected\n"},
        {"amd, 3dnow",
         FakeCpuid("AuthenticAMD", 1).leaf(0x80000000, 0x80000001, 0).leaf(0x80000001, 0, bit(23) | bit(31)),
         0x05, "AMD CPU detected\n"},
        {"amd, extended leaf without mmx",
         FakeCpuid("AuthenticAMD", 1)
             .leaf(1, 0, std)
             .leaf(0x80000000, 0x80000001, 0)
             .leaf(0x80000001, 0, bit(22)),
         0, "AMD CPU detected\n"},
        {"amd, no extended leaf",
         FakeCpuid("AuthenticAMD", 1).leaf(1, 0, std).leaf(0x80000000, 0x80000000, 0), 0x1B,
         "AMD CPU detected\n"},
        {"via, extended leaf",
         FakeCpuid("CentaurHauls", 1).leaf(0x80000000, 0x80000001, 0).leaf(0x80000001, 0, bit(31) | bit(24)),
         0x06, "VIA CPU detected\n"},
        {"via, no extended leaf", FakeCpuid("CentaurHauls", 1).leaf(1, 0, bit(23)), 0x01,
         "VIA CPU detected\n"},
        {"cyrix, leaf 2", FakeCpuid("CyrixInstead", 2).leaf(0x80000001, bit(23) | bit(24), 0), 0x03, ""},
        {"cyrix, leaf 2 mmx", FakeCpuid("CyrixInstead", 2).leaf(0x80000001, bit(23), 0), 0x01, ""},
        {"cyrix, leaf 2 no mmx", FakeCpuid("CyrixInstead", 2).leaf(1, 0, std), 0, ""},
        {"cyrix, other leaf count", FakeCpuid("CyrixInstead", 1).leaf(1, 0, std), 0x1B, ""},
        {"other vendor", FakeCpuid("HygonGenuine", 1).leaf(1, 0, std), 0, ""},
    };
    for (const VendorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Capture starts anew for each case, so the text compared comes from this one call.
        testing::internal::CaptureStderr();
        EXPECT_EQ(DetectCpuFeatures(c.cpu), c.flags);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

TEST(CpuFeatures, NoCpuidMeansNoFeaturesAndHasMmxReportsTheFlags) {
    FakeCpuid none("GenuineIntel", 1);
    none.hasCpuid = false;
    testing::internal::CaptureStderr();
    // The vendor is set, yet no vendor line is printed: detection stops before reading it. HasMmx
    // still prints its own line with the flags.
    EXPECT_EQ(HasMmx(none), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CPUID instruction not supported\nffsupport 0\n");

    FakeCpuid intel("GenuineIntel", 1);
    intel.leaf(1, 0, bit(23) | bit(25) | bit(26));
    testing::internal::CaptureStderr();
    // The flags are 0x1B, printed as 27, but the return value is just 1.
    EXPECT_EQ(HasMmx(intel), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Intel CPU detected\nffsupport 27\n");
}

// Adds what the AVX2 check reads and leaf() cannot set: ecx of leaf 1, ebx of leaf 7 and the mask
// of register states the system saves. In that mask bit 1 is SSE and bit 2 is AVX, so the default
// 0x7 includes both.
class WideFakeCpuid : public FakeCpuid {
public:
    uint64_t states = 0x7;
    WideFakeCpuid(uint32_t maxLeaf, uint32_t leaf1Ecx, uint32_t leaf7Ebx)
        : FakeCpuid("GenuineIntel", maxLeaf) {
        leaves[1].ecx = leaf1Ecx;
        leaves[7].ebx = leaf7Ebx;
    }
    uint64_t savedStates() const override { return states; }
};

// The wide vector unit counts only when the processor has AVX and AVX2, can
// tell which register states the system saves, and the system saves both
// the SSE and the AVX state.
TEST(CpuFeatures, Avx2NeedsTheInstructionsAndTheSystemsSavedState) {
    // Bit 27 says the system has enabled XGETBV, which reads the saved-state mask; bit 28 is AVX
    // itself.
    const uint32_t osxsaveAvx = bit(27) | bit(28);
    struct Case {
        const char *name;
        uint32_t maxLeaf, ecx, ebx;
        uint64_t states;
        bool expected;
    };
    // Each failing case spoils one condition of the first. With a highest leaf of 6 the AVX2 bit
    // is still present in leaf 7, so the leaf count itself must be checked. Mask 0x3 lacks AVX (4)
    // and 0x5 lacks SSE (2).
    const Case cases[] = {
        {"all there", 7, osxsaveAvx, bit(5), 0x7, true},
        {"no leaf 7", 6, osxsaveAvx, bit(5), 0x7, false},
        {"no avx2 bit", 7, osxsaveAvx, bit(3), 0x7, false},
        {"no avx bit", 7, bit(27), bit(5), 0x7, false},
        {"no xgetbv", 7, bit(28), bit(5), 0x7, false},
        {"system saves no avx state", 7, osxsaveAvx, bit(5), 0x3, false},
        {"system saves no sse state", 7, osxsaveAvx, bit(5), 0x5, false},
    };
    for (const Case &c : cases) {
        WideFakeCpuid cpu(c.maxLeaf, c.ecx, c.ebx);
        cpu.states = c.states;
        EXPECT_EQ(DetectAvx2(cpu), c.expected) << c.name;
    }
    // Every other condition holds here, so the missing CPUID instruction alone must give false.
    WideFakeCpuid none(7, osxsaveAvx, bit(5));
    none.hasCpuid = false;
    EXPECT_FALSE(DetectAvx2(none));
}

// The bit instructions count only when leaf 7 reports BMI1 (bit 3) and BMI2
// (bit 8) and the extended leaf 0x80000001 reports LZCNT (ecx bit 5).
TEST(CpuFeatures, BitManipulationNeedsBmi1Bmi2AndLzcnt) {
    struct Case {
        const char *name;
        uint32_t maxLeaf, ebx, maxExtended, extendedEcx;
        bool expected;
    };
    // Again one condition fails at a time. The LZCNT bit stays set when the highest extended leaf
    // is 0x80000000, so that limit has to be compared before 0x80000001 is used.
    const Case cases[] = {
        {"all there", 7, bit(3) | bit(8), 0x80000008u, bit(5), true},
        {"no leaf 7", 6, bit(3) | bit(8), 0x80000008u, bit(5), false},
        {"no bmi1", 7, bit(8), 0x80000008u, bit(5), false},
        {"no bmi2", 7, bit(3), 0x80000008u, bit(5), false},
        {"no lzcnt", 7, bit(3) | bit(8), 0x80000008u, bit(6), false},
        {"no extended leaf", 7, bit(3) | bit(8), 0x80000000u, bit(5), false},
    };
    for (const Case &c : cases) {
        FakeCpuid cpu("AuthenticAMD", c.maxLeaf);
        // Written directly because leaf() does not reach ebx or ecx.
        cpu.leaves[7].ebx = c.ebx;
        cpu.leaves[0x80000000u].eax = c.maxExtended;
        cpu.leaves[0x80000001u].ecx = c.extendedEcx;
        EXPECT_EQ(DetectBitManipulation(cpu), c.expected) << c.name;
    }
    FakeCpuid none("AuthenticAMD", 7);
    none.hasCpuid = false;
    EXPECT_FALSE(DetectBitManipulation(none));
}

}  // namespace
}  // namespace nw
