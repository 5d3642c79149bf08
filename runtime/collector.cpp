/*
 * Finds the arrays and code blocks that are held by nothing but each other and empties them, so
 * that their reference counts fall to zero. Remembering one stores a weak handle and may start a
 * collection at once. A collection takes strong handles, builds a graph of all that can be reached
 * from them, takes the graph's own references off the counts, marks what is still held from
 * outside and empties the rest. The order of these steps matters, since the counts are read while
 * the handles are held.
 */
#include "runtime/collector.hpp"

#include <algorithm>
#include <vector>

namespace runtime {

namespace {

// The next collection is not due below this number, which is also where due_at_ starts, so small
// programs are not collected over and over.
constexpr std::size_t smallest_collection = 1024;

// The kind tells which type the untyped pointers in nodes_ and owners_ are cast back to, so it
// must agree with the type passed to add. A cell is a variable shared by blocks or references.
enum class HeapKind { array, block, cell };

// A node of the graph: what it is, and the references to it not yet accounted for.
struct GraphNode {
    HeapKind kind;
    const void* address;
    // After sweep has taken off the references from inside the graph, what is left comes from
    // outside.
    long count = 0;
    bool reachable = false;
};

// Used once: add the remembered owners, then close, then sweep. Nodes are known by their position
// in nodes_, which owners_ shares.
class Graph {
  public:
    // Adds a node once; the count is read from the owner that leads to it, without copying it.
    // `own` is how many of the references the collection holds itself.
    template <typename T> void add(const std::shared_ptr<T>& owner, HeapKind kind, long own = 0) {
        if (!owner || index_.contains(owner.get())) {
            return;
        }
        // Set before the node is pushed, while the size is still the position the node will get.
        index_[owner.get()] = nodes_.size();
        nodes_.push_back({kind, owner.get(), owner.use_count() - own, false});
        // The address of the handle, not a copy, which would raise the count. The handle must
        // therefore stay where it is until sweep has called handle_of.
        owners_.push_back(&owner);
        pending_.push_back(nodes_.size() - 1);
    }

    // Other values hold no reference the graph follows and end the path here.
    void add_value(const Value& value) {
        const Value::Storage& storage = value.storage();
        if (const auto* array = std::get_if<Array>(&storage)) {
            add(*array, HeapKind::array);
        } else if (const auto* block = std::get_if<Block>(&storage)) {
            add(*block, HeapKind::block);
        } else if (const auto* reference = std::get_if<Reference>(&storage)) {
            add(reference->slot, HeapKind::cell);
        }
    }

    // Every node reachable from the ones added.
    void close() {
        // A work list in place of recursion, so deeply nested arrays do not use up the call stack.
        while (!pending_.empty()) {
            const std::size_t at = pending_.back();
            pending_.pop_back();
            each_edge(
                at, [&](const Value& value) { add_value(value); },
                [&](const std::shared_ptr<Value>& cell) { add(cell, HeapKind::cell); });
        }
    }

    // The garbage emptied, which frees it.
    void sweep() {
        // Example: an array that holds itself and nothing else does has a use count of 2 with the
        // collection's handle, so 1 in the node; its own element takes that to 0. A variable that
        // also held it would leave 1, and it would live.
        for (std::size_t at = 0; at < nodes_.size(); ++at) {
            each_edge(
                at, [&](const Value& value) { take_reference(value); },
                [&](const std::shared_ptr<Value>& cell) { take_reference(cell.get()); });
        }
        for (std::size_t at = 0; at < nodes_.size(); ++at) {
            if (nodes_[at].count > 0) {
                mark(at);
            }
        }
        // Strong handles to all the garbage, taken before the first node is emptied: emptying
        // moves away the handles that owners_ points to, and could otherwise free a node whose
        // address is still needed.
        std::vector<std::shared_ptr<void>> garbage;
        for (std::size_t at = 0; at < nodes_.size(); ++at) {
            if (!nodes_[at].reachable) {
                garbage.push_back(handle_of(at));
            }
        }
        for (std::size_t at = 0; at < nodes_.size(); ++at) {
            if (!nodes_[at].reachable) {
                empty(at);
            }
        }
    }

  private:
    std::shared_ptr<void> handle_of(std::size_t at) const {
        switch (nodes_[at].kind) {
        case HeapKind::array:
            return *static_cast<const std::shared_ptr<ArrayElements>*>(owners_[at]);
        case HeapKind::block: return *static_cast<const std::shared_ptr<CodeBlock>*>(owners_[at]);
        case HeapKind::cell: return *static_cast<const std::shared_ptr<Value>*>(owners_[at]);
        }
        return {};
    }

    // Moves the contents out instead of destroying them, so no destructor runs while the graph is
    // being worked on. By the time they are freed the garbage they refer to is empty, so a long
    // chain is not freed recursively.
    void empty(std::size_t at) {
        const GraphNode& node = nodes_[at];
        switch (node.kind) {
        case HeapKind::array: {
            auto* elements = static_cast<ArrayElements*>(const_cast<void*>(node.address));
            ArrayElements dropped;
            dropped.swap(*elements);
            kept_.push_back(std::move(dropped));
            break;
        }
        case HeapKind::block: {
            auto* block = static_cast<CodeBlock*>(const_cast<void*>(node.address));
            for (auto& cell : block->cells) {
                cells_kept_.push_back(std::move(cell));
            }
            block->cells.clear();
            break;
        }
        case HeapKind::cell: {
            auto* cell = static_cast<Value*>(const_cast<void*>(node.address));
            values_kept_.push_back(std::move(*cell));
            *cell = Value();
            break;
        }
        }
    }

    void take_reference(const Value& value) {
        const Value::Storage& storage = value.storage();
        if (const auto* array = std::get_if<Array>(&storage)) {
            take_reference(array->get());
        } else if (const auto* block = std::get_if<Block>(&storage)) {
            take_reference(block->get());
        } else if (const auto* reference = std::get_if<Reference>(&storage)) {
            take_reference(reference->slot.get());
        }
    }

    // An address that is not in the graph, such as null, is passed over.
    void take_reference(const void* address) {
        if (const auto found = index_.find(address); found != index_.end()) {
            --nodes_[found->second].count;
        }
    }

    void mark(std::size_t root) {
        std::vector<std::size_t> work{root};
        while (!work.empty()) {
            const std::size_t at = work.back();
            work.pop_back();
            // A node can be on the list several times; this test expands it once and ends cycles.
            if (nodes_[at].reachable) {
                continue;
            }
            nodes_[at].reachable = true;
            const auto reach = [&](const void* address) {
                if (const auto found = index_.find(address); found != index_.end()) {
                    work.push_back(found->second);
                }
            };
            each_edge(
                at,
                [&](const Value& value) {
                    const Value::Storage& storage = value.storage();
                    if (const auto* array = std::get_if<Array>(&storage)) {
                        reach(array->get());
                    } else if (const auto* block = std::get_if<Block>(&storage)) {
                        reach(block->get());
                    } else if (const auto* reference = std::get_if<Reference>(&storage)) {
                        reach(reference->slot.get());
                    }
                },
                [&](const std::shared_ptr<Value>& cell) { reach(cell.get()); });
        }
    }

    // The one place that knows which references a node holds. Adding, subtracting and marking all
    // go through it and so see the same edges; a reference missed here would look like one from
    // outside and keep its target alive.
    template <typename OnValue, typename OnCell>
    void each_edge(std::size_t at, OnValue&& on_value, OnCell&& on_cell) const {
        const GraphNode& node = nodes_[at];
        switch (node.kind) {
        case HeapKind::array:
            for (const Value& element : *static_cast<const ArrayElements*>(node.address)) {
                on_value(element);
            }
            break;
        case HeapKind::block:
            for (const auto& cell : static_cast<const CodeBlock*>(node.address)->cells) {
                on_cell(cell);
            }
            break;
        case HeapKind::cell: on_value(*static_cast<const Value*>(node.address)); break;
        }
    }

    std::vector<GraphNode> nodes_;
    std::vector<const void*> owners_;
    std::unordered_map<const void*, std::size_t> index_;
    std::vector<std::size_t> pending_;
    // What the garbage held, freed when the graph goes (after every node is emptied).
    std::vector<ArrayElements> kept_;
    std::vector<std::shared_ptr<Value>> cells_kept_;
    std::vector<Value> values_kept_;
};

} // namespace

// Contents are swapped out first, so an array is already empty when its elements are freed, even
// if they lead back to it.
Collector::~Collector() {
    for (auto& [address, held] : arrays_) {
        if (const Array array = held.lock()) {
            ArrayElements elements;
            elements.swap(*array);
        }
    }
    for (auto& [address, held] : blocks_) {
        if (const Block block = held.lock()) {
            std::vector<std::shared_ptr<Value>> cells;
            cells.swap(block->cells);
        }
    }
}

// An array already remembered keeps its entry. A collection may run before this returns.
void Collector::remember(const Array& array) {
    arrays_.try_emplace(array.get(), array);
    collect_when_due();
}

void Collector::remember(const Block& block) {
    blocks_.try_emplace(block.get(), block);
    collect_when_due();
}

void Collector::collect_when_due() {
    if (remembered() >= due_at_) {
        collect();
    }
}

void Collector::collect() {
    // Expired entries go first, so each lock below gives a live handle.
    std::erase_if(arrays_, [](const auto& entry) { return entry.second.expired(); });
    std::erase_if(blocks_, [](const auto& entry) { return entry.second.expired(); });
    {
        // The weak handles do not count; strong ones made here would, so the graph reads the
        // counts through the owners it finds and these stay alive only for the sweep.
        std::vector<Array> arrays;
        std::vector<Block> blocks;
        for (const auto& [address, held] : arrays_) {
            arrays.push_back(held.lock());
        }
        for (const auto& [address, held] : blocks_) {
            blocks.push_back(held.lock());
        }
        Graph graph;
        // By reference, because the graph keeps the address of the handle. The 1 is the handle in
        // this vector. Remembered ones must be added before close, which would add them with
        // nothing deducted and so keep them alive.
        for (const Array& array : arrays) {
            graph.add(array, HeapKind::array, 1);
        }
        for (const Block& block : blocks) {
            graph.add(block, HeapKind::block, 1);
        }
        graph.close();
        graph.sweep();
    }
    // Again, now that the strong handles are gone and the emptied ones have expired.
    std::erase_if(arrays_, [](const auto& entry) { return entry.second.expired(); });
    std::erase_if(blocks_, [](const auto& entry) { return entry.second.expired(); });
    // With 3000 left the next collection comes at 6000, with 100 left at 1024.
    due_at_ = std::max(smallest_collection, 2 * remembered());
}

} // namespace runtime
