#pragma once
// The database side as the language's names reach it: a name may be a field of the current work
// area, and alias->name or alias->(expression) works in another area. The run time holds none
// until a database library gives it one; without it no name is a field.
#include "runtime/value.hpp"

#include <functional>
#include <string_view>

namespace runtime {

class WorkAreas {
  public:
    virtual ~WorkAreas() = default;
    // Is the name (upper case, 10 significant characters) a field of the current work area?
    virtual bool is_field(std::string_view name) = 0;
    // Throw RuntimeError when there is no such field.
    virtual Value field(std::string_view name) = 0;
    virtual void assign_field(std::string_view name, const Value& value) = 0;
    // Runs the code with the area of that alias selected, then selects the current one again.
    // Throws RuntimeError for an alias no area has.
    virtual Value in_area(std::string_view alias, const std::function<Value()>& code) = 0;
};

} // namespace runtime
