// The expanded memory manager as programs find and ask it.
#include "bios_test_support.hpp"
#include "pc/bios/expanded_memory.hpp"

#include <gtest/gtest.h>

namespace pc::testing {
namespace {

// The usual test for a manager: its device name at offset 0Ah of the INT 67h vector's segment.
bool manager_present(Machine& machine) {
    // The device name has a fixed place in the driver's segment, so the offset half of the vector
    // plays no part. A zero vector would make the read fall on 0000:000A, inside the interrupt
    // vector table.
    const FarPtr vector = machine.board().vector(expanded_memory_interrupt);
    return machine.memory().read_asciiz(FarPtr{vector.segment, 0x0A}, 8) == "EMMXXXX0";
}

MachineConfig with_pages(std::uint16_t pages) {
    MachineConfig config;
    config.expanded_memory_pages = pages;
    return config;
}

TEST(ExpandedMemoryTest, ManagerIsFoundOnlyWhenThereIsExpandedMemory) {
    Machine without(with_pages(0));
    EXPECT_FALSE(manager_present(without));
    Machine with(with_pages(2048));
    EXPECT_TRUE(manager_present(with));
    EXPECT_EQ(with.board().vector(expanded_memory_interrupt).segment,
              memory_map::expanded_memory_driver_segment);
}

TEST(ExpandedMemoryTest, ManagerAnswersStatusFramePagesAndVersion) {
    Machine machine(with_pages(2048));
    Cpu& cpu = machine.cpu();

    // The function number goes in AH, and AH comes back zero on success.
    EXPECT_EQ(call_ax(cpu, expanded_memory_interrupt, 0x4000).ah(), 0);
    const Registers frame = call_ax(cpu, expanded_memory_interrupt, 0x4100);
    EXPECT_EQ(frame.ah(), 0);
    EXPECT_EQ(frame.bx, 0xE000);
    const Registers pages = call_ax(cpu, expanded_memory_interrupt, 0x4200);
    EXPECT_EQ(pages.ah(), 0);
    EXPECT_EQ(pages.dx, 2048) << "total pages: 2048 x 16 KB = 32 MB";
    EXPECT_EQ(pages.bx, 2048) << "none allocated";
    const Registers version = call_ax(cpu, expanded_memory_interrupt, 0x4600);
    // The version is one BCD byte in AL, 40h for 4.0; comparing the whole of AX also checks that
    // AH reports success.
    EXPECT_EQ(version.ax, 0x0040);
    // Function 43h asks for pages to be allocated, and this manager answers 84h, the code for a
    // function that is not defined.
    EXPECT_EQ(call_ax(cpu, expanded_memory_interrupt, 0x4300).ah(), 0x84);
}

} // namespace
} // namespace pc::testing
