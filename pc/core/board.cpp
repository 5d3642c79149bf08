/*
 * Keeps the vector table in emulated memory as the sole record of where vectors point, so vectors
 * set here and ones programs write themselves read back alike.
 */
#include "pc/core/board.hpp"

#include "pc/core/memory_map.hpp"

namespace pc {

namespace {
FarPtr vector_slot(std::uint8_t number) {
    return {memory_map::vector_table_segment, std::uint16_t(memory_map::vector_address(number))};
}
} // namespace

FarPtr Board::set_vector_handler(std::uint8_t number, FarPtr stub, Handler handler) {
    // The stub is in place before the vector leads to it.
    cpu.install_handler(stub, std::move(handler));
    set_vector(number, stub);
    return stub;
}

void Board::set_vector(std::uint8_t number, FarPtr address) {
    memory.write_far(vector_slot(number), address);
}

FarPtr Board::vector(std::uint8_t number) const {
    return memory.read_far(vector_slot(number));
}

} // namespace pc
