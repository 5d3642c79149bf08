#pragma once
// Hot-key procedures: the language's SET KEY. A procedure bound to a key code runs when a key
// wait of the run time or the library takes that key, instead of the key being delivered.
#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace runtime {

class Runtime;

class HotKeys {
  public:
    using Procedure = std::function<void()>;

    // A procedure runs as the run time's own code: it sees the texts that the library calls
    // under way are editing in by-reference storage.
    explicit HotKeys(Runtime& runtime) : runtime_(runtime) {}

    void bind(std::int16_t key_code, Procedure procedure);
    void unbind(std::int16_t key_code);
    // Is a procedure bound to this key code? Not while that procedure runs, so that its own key
    // does not call it again from inside.
    bool bound(std::int16_t key_code) const;
    // Runs the procedure bound to the key code, if any.
    void run(std::int16_t key_code);

  private:
    void run_procedure(std::int16_t key_code, const Procedure& procedure);

    Runtime& runtime_;
    std::map<std::int16_t, Procedure> procedures_;
    std::set<std::int16_t> running_;
};

} // namespace runtime
