#include "runtime/database/functions.hpp"

#include "runtime/arguments.hpp"
#include "runtime/database/keys.hpp"
#include "runtime/database/workspace.hpp"
#include "runtime/extend.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace runtime::database {

namespace {

Workspace& workspace_of(CallContext& call) {
    return call.runtime().databases();
}

WorkArea& area_of(CallContext& call, std::string_view function) {
    return workspace_of(call).in_use(function);
}

WorkArea* open_area(CallContext& call) {
    return workspace_of(call).current();
}

// A count, a record or an area number out of a number of any size: held within 0 and the
// largest record number, NaN as 0.
std::uint32_t whole_count(double number) {
    constexpr double largest = 4'294'967'295.0;
    return number > 0 ? std::uint32_t(std::min(number, largest)) : 0;
}

int area_number(double number) {
    return int(std::min(whole_count(number), std::uint32_t(Workspace::area_count + 1)));
}

std::string upper(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::string text_or_empty(const CallContext& call, int n) {
    const Value& value = call.argument(n);
    return value.is_character() ? value.as_character() : std::string();
}

bool logical_or(const CallContext& call, int n, bool fallback) {
    const Value& value = call.argument(n);
    return value.is_logical() ? value.as_logical() : fallback;
}

std::optional<std::uint32_t> count_or_none(const CallContext& call, int n) {
    const Value& value = call.argument(n);
    if (!value.is_numeric()) {
        return std::nullopt;
    }
    return whole_count(value.as_numeric().value);
}

Condition condition_argument(CallContext& call, int n) {
    const std::string text = text_or_empty(call, n);
    return text.empty() ? Condition() : workspace_of(call).condition_of(text);
}

// FOR, WHILE, NEXT, RECORD, REST from argument `first` on, in that order.
Scope scope_from(CallContext& call, int first) {
    Scope scope;
    scope.for_condition = condition_argument(call, first);
    scope.while_condition = condition_argument(call, first + 1);
    scope.next = count_or_none(call, first + 2);
    scope.record = count_or_none(call, first + 3);
    scope.rest = logical_or(call, first + 4, false);
    return scope;
}

std::vector<std::string> names_argument(const CallContext& call, int n) {
    std::vector<std::string> names;
    const Value& value = call.argument(n);
    if (value.is_array()) {
        for (const Value& element : *value.as_array()) {
            if (element.is_character()) {
                names.push_back(upper(element.as_character()));
            }
        }
    }
    return names;
}

void set_logical(CallContext& call, bool truth) {
    call.set_result(Value::logical(truth));
}

void set_number(CallContext& call, std::int64_t number) {
    call.set_result(Value::integer(number));
}

// ---- areas

void use_area(CallContext& call) {
    UseOptions options;
    options.new_area = logical_or(call, 1, false);
    options.file = required_text(call, 3, "DBUSEAREA");
    options.alias = text_or_empty(call, 4);
    if (call.argument(5).is_logical()) {
        options.shared = call.argument(5).as_logical();
    }
    options.read_only = logical_or(call, 6, false);
    workspace_of(call).use(options);
}

void close_area(CallContext& call) {
    workspace_of(call).close_current();
}

void close_all(CallContext& call) {
    workspace_of(call).close_all();
}

void select_area(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const Value& which = call.argument(1);
    if (which.is_character()) {
        const int number = workspace.area_of(which.as_character());
        if (number == 0) {
            throw RuntimeError("alias not found: " + shown_name(which.as_character()));
        }
        workspace.select(number);
    } else if (which.is_numeric()) {
        const int number = area_number(which.as_numeric().value);
        workspace.select(number == 0 ? std::max(workspace.free_area(), 1) : number);
    } else {
        argument_error("DBSELECTAREA");
    }
}

void select(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const Value& which = call.argument(1);
    set_number(call, which.is_character() ? workspace.area_of(which.as_character())
                                          : workspace.selected());
}

void alias(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const int number =
        is_passed(call, 1) ? area_number(required_number(call, 1, "ALIAS")) : workspace.selected();
    WorkArea* open = workspace.area(number);
    call.set_result(Value::character(open ? open->alias() : std::string()));
}

void used(CallContext& call) {
    set_logical(call, open_area(call) != nullptr);
}

// ---- indexes

void set_index(CallContext& call) {
    workspace_of(call).set_index(required_text(call, 1, "DBSETINDEX"));
}

void clear_index(CallContext& call) {
    if (WorkArea* open = open_area(call)) {
        open->clear_indexes();
    }
}

void create_index(CallContext& call) {
    IndexOptions options;
    options.file = required_text(call, 1, "DBCREATEINDEX");
    options.key_text = required_text(call, 2, "DBCREATEINDEX");
    options.unique = logical_or(call, 4, false);
    workspace_of(call).create_index(options);
}

void set_order(CallContext& call) {
    area_of(call, "DBSETORDER").set_order(whole_count(required_number(call, 1, "DBSETORDER")));
}

void reindex(CallContext& call) {
    workspace_of(call).reindex();
}

void seek(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const bool soft = logical_or(call, 2, workspace.settings().soft_seek);
    set_logical(call, area_of(call, "DBSEEK").seek(call.argument(1), soft));
}

void index_key(CallContext& call) {
    WorkArea* open = open_area(call);
    std::string text;
    if (open != nullptr) {
        const std::size_t order =
            is_passed(call, 1) ? whole_count(required_number(call, 1, "INDEXKEY")) : open->order();
        const std::size_t which = order == 0 ? open->order() : order;
        if (which >= 1 && which <= open->index_count()) {
            text = open->indexes()[which - 1].index->definition().expression;
        }
    }
    call.set_result(Value::character(text));
}

void index_order(CallContext& call) {
    WorkArea* open = open_area(call);
    set_number(call, open ? std::int64_t(open->order()) : 0);
}

// ---- moving

void go_top(CallContext& call) {
    area_of(call, "DBGOTOP").go_top();
}

void go_bottom(CallContext& call) {
    area_of(call, "DBGOBOTTOM").go_bottom();
}

void go_to(CallContext& call) {
    area_of(call, "DBGOTO").go_to(whole_count(required_number(call, 1, "DBGOTO")));
}

void skip(CallContext& call) {
    constexpr double farthest = 4'294'967'295.0;
    const double count = number_or(call, 1, 1, "DBSKIP");
    area_of(call, "DBSKIP")
        .skip(count != count ? 0 : std::int64_t(std::clamp(count, -farthest, farthest)));
}

// ---- records

void append(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    workspace.set_net_error(false);
    area_of(call, "DBAPPEND").append_blank();
}

void delete_record(CallContext& call) {
    area_of(call, "DBDELETE").set_deleted(true);
}

void recall(CallContext& call) {
    area_of(call, "DBRECALL").set_deleted(false);
}

void pack(CallContext& call) {
    workspace_of(call).pack();
}

void zap(CallContext& call) {
    workspace_of(call).zap();
}

void commit(CallContext& call) {
    if (WorkArea* open = open_area(call)) {
        open->flush();
    }
}

void commit_all(CallContext& call) {
    workspace_of(call).commit_all();
}

void set_filter(CallContext& call) {
    WorkArea& area = area_of(call, "DBSETFILTER");
    std::string text = text_or_empty(call, 1);
    if (text.empty()) {
        text = text_or_empty(call, 2);
    }
    if (text.empty()) {
        area.clear_filter();
        return;
    }
    area.set_filter(workspace_of(call).condition_of(text), text);
}

void clear_filter(CallContext& call) {
    if (WorkArea* open = open_area(call)) {
        open->clear_filter();
    }
}

void evaluate_each(CallContext& call) {
    WorkArea& area = area_of(call, "DBEVAL");
    const Expression action = workspace_of(call).expression_of(required_text(call, 1, "DBEVAL"));
    area.for_each(scope_from(call, 2), [&] { workspace_of(call).in_area(area, action); });
}

void locate(CallContext& call) {
    area_of(call, "__DBLOCATE").locate(scope_from(call, 1));
}

void continue_locate(CallContext& call) {
    area_of(call, "__DBCONTINUE").continue_locate();
}

void copy_structure(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const auto names = names_argument(call, 2);
    std::vector<FieldSpec> fields;
    for (const FieldSpec& field : workspace.in_use("__DBCOPYSTRUCT").table().structure()) {
        if (names.empty() || std::ranges::find(names, field.name) != names.end()) {
            fields.push_back(field);
        }
    }
    workspace.create_table(required_text(call, 1, "__DBCOPYSTRUCT"), fields);
}

void copy(CallContext& call) {
    workspace_of(call).copy_to(required_text(call, 1, "__DBCOPY"), names_argument(call, 2),
                               scope_from(call, 3));
}

void append_from(CallContext& call) {
    workspace_of(call).append_from(required_text(call, 1, "__DBAPP"), names_argument(call, 2),
                                   scope_from(call, 3));
}

FieldSpec field_spec_of(const Value& row) {
    if (!row.is_array() || row.as_array()->size() < 4) {
        argument_error("DBCREATE");
    }
    const ArrayElements& parts = *row.as_array();
    if (!parts[0].is_character() || !parts[1].is_character() || parts[1].as_character().empty() ||
        !parts[2].is_numeric() || !parts[3].is_numeric()) {
        argument_error("DBCREATE");
    }
    FieldSpec spec;
    spec.name = upper(parts[0].as_character());
    spec.type = FieldType(std::toupper(static_cast<unsigned char>(parts[1].as_character()[0])));
    spec.length = whole_count(parts[2].as_numeric().value);
    spec.decimals = std::uint8_t(std::min(whole_count(parts[3].as_numeric().value), 255u));
    if (std::string_view("CNDLM").find(char(spec.type)) == std::string_view::npos) {
        throw RuntimeError("unknown field type " + shown_name(parts[1].as_character()));
    }
    return spec;
}

void create(CallContext& call) {
    const Value& rows = call.argument(2);
    if (!rows.is_array()) {
        argument_error("DBCREATE");
    }
    std::vector<FieldSpec> fields;
    for (const Value& row : *rows.as_array()) {
        fields.push_back(field_spec_of(row));
    }
    workspace_of(call).create_table(required_text(call, 1, "DBCREATE"), fields);
}

void structure(CallContext& call) {
    ArrayElements rows;
    if (WorkArea* open = open_area(call)) {
        for (const Field& field : open->table().fields()) {
            rows.push_back(Value::array(
                {Value::character(field.name), Value::character(std::string(1, char(field.type))),
                 Value::integer(field.length), Value::integer(field.decimals)}));
        }
    }
    call.set_result(Value::array(std::move(rows)));
}

// ---- state

void end_of_file(CallContext& call) {
    WorkArea* open = open_area(call);
    set_logical(call, open == nullptr || open->eof());
}

void beginning_of_file(CallContext& call) {
    WorkArea* open = open_area(call);
    set_logical(call, open == nullptr || open->bof());
}

void found(CallContext& call) {
    WorkArea* open = open_area(call);
    set_logical(call, open != nullptr && open->found());
}

void record_number(CallContext& call) {
    WorkArea* open = open_area(call);
    set_number(call, open ? open->record_number() : 0);
}

void record_count(CallContext& call) {
    WorkArea* open = open_area(call);
    set_number(call, open ? open->record_count() : 0);
}

void deleted(CallContext& call) {
    WorkArea* open = open_area(call);
    set_logical(call, open != nullptr && open->deleted());
}

void field_count(CallContext& call) {
    WorkArea* open = open_area(call);
    set_number(call, open ? std::int64_t(open->table().fields().size()) : 0);
}

// The field of argument 1 (counted from 1), when there is one.
const Field* field_argument(CallContext& call, WorkArea* open, std::string_view function) {
    const double number = required_number(call, 1, function);
    if (open == nullptr || number < 1 || number > double(open->table().fields().size())) {
        return nullptr;
    }
    return &open->table().fields()[whole_count(number) - 1];
}

void field_name(CallContext& call) {
    WorkArea* open = open_area(call);
    const Field* field = field_argument(call, open, "FIELDNAME");
    call.set_result(Value::character(field ? field->name : std::string()));
}

void field_position(CallContext& call) {
    WorkArea* open = open_area(call);
    const std::string& name = required_text(call, 1, "FIELDPOS");
    set_number(call, open ? std::int64_t(open->field_position(name)) : 0);
}

void field_get(CallContext& call) {
    WorkArea* open = open_area(call);
    if (field_argument(call, open, "FIELDGET") != nullptr) {
        call.set_result(open->field(whole_count(required_number(call, 1, "FIELDGET")) - 1));
    }
}

void field_put(CallContext& call) {
    WorkArea* open = open_area(call);
    if (field_argument(call, open, "FIELDPUT") != nullptr) {
        open->set_field(whole_count(required_number(call, 1, "FIELDPUT")) - 1, call.argument(2));
        call.set_result(call.argument(2));
    }
}

void last_update(CallContext& call) {
    WorkArea* open = open_area(call);
    if (open == nullptr) {
        call.set_result(Value::date(0));
        return;
    }
    const UpdateDate date = open->table().last_update();
    call.set_result(
        Value::date(date.month == 0 ? 0 : day_number_of(date.year, date.month, date.day)));
}

void record_size(CallContext& call) {
    WorkArea* open = open_area(call);
    set_number(call, open ? open->table().record_length() : 0);
}

void header_size(CallContext& call) {
    WorkArea* open = open_area(call);
    set_number(call, open ? open->table().header_length() : 0);
}

// ---- shared use

void record_lock(CallContext& call) {
    WorkArea& area = area_of(call, "RLOCK");
    area.unlock();
    set_logical(call, area.lock_record(area.record_number()));
}

void file_lock(CallContext& call) {
    set_logical(call, area_of(call, "FLOCK").lock_file());
}

void add_record_lock(CallContext& call) {
    WorkArea& area = area_of(call, "DBRLOCK");
    const auto number = count_or_none(call, 1);
    set_logical(call, area.lock_record(number.value_or(area.record_number())));
}

void unlock(CallContext& call) {
    if (WorkArea* open = open_area(call)) {
        open->unlock();
    }
}

void net_error(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const bool was = workspace.net_error();
    if (call.argument(1).is_logical()) {
        workspace.set_net_error(call.argument(1).as_logical());
    }
    set_logical(call, was);
}

} // namespace

void bind_functions(SymbolTable& symbols) {
    const std::pair<std::string_view, void (*)(CallContext&)> functions[] = {
        {"DBUSEAREA", use_area},
        {"DBCLOSEAREA", close_area},
        {"DBCLOSEALL", close_all},
        {"DBSELECTAREA", select_area},
        {"SELECT", select},
        {"ALIAS", alias},
        {"USED", used},
        {"DBSETINDEX", set_index},
        {"DBCLEARINDEX", clear_index},
        {"DBCREATEINDEX", create_index},
        {"DBSETORDER", set_order},
        {"DBREINDEX", reindex},
        {"DBSEEK", seek},
        {"INDEXKEY", index_key},
        {"INDEXORD", index_order},
        {"DBGOTOP", go_top},
        {"DBGOBOTTOM", go_bottom},
        {"DBGOTO", go_to},
        {"DBSKIP", skip},
        {"DBAPPEND", append},
        {"DBDELETE", delete_record},
        {"DBRECALL", recall},
        {"__DBPACK", pack},
        {"__DBZAP", zap},
        {"DBCOMMIT", commit},
        {"DBCOMMITALL", commit_all},
        {"DBSETFILTER", set_filter},
        {"DBCLEARFILTER", clear_filter},
        {"DBEVAL", evaluate_each},
        {"__DBLOCATE", locate},
        {"__DBCONTINUE", continue_locate},
        {"__DBCOPYSTRUCT", copy_structure},
        {"__DBCOPY", copy},
        {"__DBAPP", append_from},
        {"DBCREATE", create},
        {"DBSTRUCT", structure},
        {"EOF", end_of_file},
        {"BOF", beginning_of_file},
        {"FOUND", found},
        {"RECNO", record_number},
        {"RECCOUNT", record_count},
        {"LASTREC", record_count},
        {"DELETED", deleted},
        {"FCOUNT", field_count},
        {"FIELDNAME", field_name},
        {"FIELD", field_name},
        {"FIELDPOS", field_position},
        {"FIELDGET", field_get},
        {"FIELDPUT", field_put},
        {"LUPDATE", last_update},
        {"RECSIZE", record_size},
        {"HEADER", header_size},
        {"RLOCK", record_lock},
        {"FLOCK", file_lock},
        {"DBRLOCK", add_record_lock},
        {"DBUNLOCK", unlock},
        {"NETERR", net_error},
    };
    for (const auto& [name, function] : functions) {
        symbols.bind(name, function, Binding::builtin, "the run time's databases");
    }
}

} // namespace runtime::database
