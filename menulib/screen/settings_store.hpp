#pragma once
// The menu settings store: 31 numbers, a title and a frame string that the menu program's code
// keeps in the library between calls (M_DATA, M_TITLE, M_FRAME). Their meaning belongs to that
// code; the library fills the defaults at start-up and keeps slots 10 and 11 at the screen's
// last row and column.
#include "menulib/host/function_table.hpp"
#include "menulib/screen/family_steps.hpp"
#include "menulib/screen/video_state.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace menulib {

struct MenuSettings {
    static constexpr std::size_t short_slots = 30; // slots 1 to 30, 16 bits each
    static constexpr std::size_t longest_title = 70;
    static constexpr std::size_t frame_characters = 8;

    std::array<std::int16_t, short_slots> slots{};
    std::int32_t long_slot = 0; // slot 31
    std::string title;
    std::array<char, frame_characters> frame{};
};

class SettingsStore final : public SettingsSteps {
  public:
    explicit SettingsStore(const VideoState& video) : video_(video) {}

    void fill_defaults() override;
    void set_screen_extent(std::uint16_t last_row, std::uint16_t last_column) override;

    void bind(runtime::SymbolTable& symbols);

    void m_data(runtime::CallContext& call);
    void m_title(runtime::CallContext& call);
    void m_frame(runtime::CallContext& call);

  private:
    std::int32_t slot_value(std::uint16_t slot) const;
    void store(std::uint16_t slot, std::int32_t value);

    const VideoState& video_;
    MenuSettings settings_;
};

} // namespace menulib
