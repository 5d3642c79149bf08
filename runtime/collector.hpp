#pragma once
// The collection of arrays and code blocks that refer to each other in cycles, which shared
// ownership alone never frees. Only an array something was stored into, or a block that captured
// variables, can be part of a cycle: those are remembered, and when their number has doubled
// since the last collection, the ones that nothing outside the remembered ones holds are emptied,
// which frees them (a trial deletion over the reference counts: what is left of a node's count
// after the references from the other nodes are taken off comes from outside, and everything
// reachable from such a node lives).
#include "runtime/program.hpp"
#include "runtime/value.hpp"

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace runtime {

class Collector {
  public:
    Collector() = default;
    // Whatever is remembered and still lives is emptied, so that cycles go with the run time.
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    void remember(const Array& array);
    void remember(const Block& block);
    void collect();

    std::size_t remembered() const { return arrays_.size() + blocks_.size(); }

  private:
    void collect_when_due();

    std::unordered_map<const ArrayElements*, std::weak_ptr<ArrayElements>> arrays_;
    std::unordered_map<const CodeBlock*, std::weak_ptr<CodeBlock>> blocks_;
    std::size_t due_at_ = 1024;
};

} // namespace runtime
