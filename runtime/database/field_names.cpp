/*
 * Answers for field names from whichever work area is current at the time of the call, so nothing
 * is remembered between calls. field_position counts from 1 and gives 0 for no such field, while
 * the area's field and set_field count from 0, hence the position - 1.
 */
#include "runtime/database/field_names.hpp"

#include "runtime/database/workspace.hpp"
#include "runtime/interpreter.hpp"

#include <algorithm>

namespace runtime::database {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool FieldNames::is_field(std::string_view name) {
    WorkArea* area = workspace_.current();
    return area != nullptr && area->field_position(name) != 0;
}

Value FieldNames::field(std::string_view name) {
    WorkArea* area = workspace_.current();
    const std::size_t position = area ? area->field_position(name) : 0;
    if (position == 0) {
        throw RuntimeError("no field " + shown_name(name) +
                           (area ? " in " + area->alias() : std::string(" in an unused area")));
    }
    return area->field(position - 1);
}

void FieldNames::assign_field(std::string_view name, const Value& value) {
    WorkArea* area = workspace_.current();
    const std::size_t position = area ? area->field_position(name) : 0;
    if (position == 0) {
        throw RuntimeError("no field " + shown_name(name) +
                           (area ? " in " + area->alias() : std::string(" in an unused area")));
    }
    area->set_field(position - 1, value);
}

Value FieldNames::in_area(std::string_view alias, const std::function<Value()>& code) {
    // An alias made of digits is an area number, so 2->NAME reads area 2. At most three digits
    // reach stoi, which keeps a long run of digits from overflowing it.
    const int number =
        all_digits(alias) ? std::stoi(std::string(alias.substr(0, 3))) : workspace_.area_of(alias);
    WorkArea* area = workspace_.area(number);
    if (area == nullptr) {
        throw RuntimeError("alias not found: " + shown_name(alias));
    }
    return workspace_.in_area(*area, code);
}

} // namespace runtime::database
