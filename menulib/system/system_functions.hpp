#pragma once
// What the machine is and how it is set: DOSVERS, DOSMEM, EXPMEM, EXTMEM, FRE, CPUTYPE, ISCOM,
// ISLPT and MAXHANDLES report; SETHANDLES, SETDATE and SETTIME change; COLDBOOT restarts.
#include "guest/dos_calls.hpp"
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"

#include <cstdint>

namespace menulib {

struct SystemState {
    // The large handle table, once SETHANDLES has installed it; it stays to the end.
    bool large_handle_table_installed = false;
};

class SystemFunctions {
  public:
    explicit SystemFunctions(guest::Processor& cpu) : cpu_(cpu), dos_(cpu) {}
    SystemFunctions(const SystemFunctions&) = delete;
    SystemFunctions& operator=(const SystemFunctions&) = delete;

    void bind(runtime::SymbolTable& symbols);

    void dosvers(runtime::CallContext& call);
    void dosmem(runtime::CallContext& call);
    void expmem(runtime::CallContext& call);
    void extmem(runtime::CallContext& call);
    void fre(runtime::CallContext& call);
    void cputype(runtime::CallContext& call);
    void iscom(runtime::CallContext& call);
    void islpt(runtime::CallContext& call);
    void maxhandles(runtime::CallContext& call);
    void sethandles(runtime::CallContext& call);
    void setdate(runtime::CallContext& call);
    void settime(runtime::CallContext& call);
    [[noreturn]] void coldboot(runtime::CallContext& call);

  private:
    bool expanded_memory_manager_present();
    std::uint32_t processor_type();
    int serial_ports();
    bool port_present(std::uint16_t addresses, std::int16_t port, int ports);
    void install_large_handle_table(runtime::CallContext& call, std::uint16_t handles);

    guest::Processor& cpu_;
    guest::Dos dos_;
    SystemState state_;
};

} // namespace menulib
