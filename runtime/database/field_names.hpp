#pragma once
// Fields by name in the language's expressions: a name the current work area has as a field
// reads and assigns the field (a memory variable of the same name is reached with M->), and
// alias->name and alias->(expression) run in the area of the alias.
#include "runtime/work_areas.hpp"

namespace runtime::database {

class Workspace;

class FieldNames final : public WorkAreas {
  public:
    explicit FieldNames(Workspace& workspace) : workspace_(workspace) {}

    bool is_field(std::string_view name) override;
    Value field(std::string_view name) override;
    void assign_field(std::string_view name, const Value& value) override;
    Value in_area(std::string_view alias, const std::function<Value()>& code) override;

  private:
    Workspace& workspace_;
};

} // namespace runtime::database
