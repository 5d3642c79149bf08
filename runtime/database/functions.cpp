/*
 * Gives the language its database functions and the commands that are rewritten into calls of
 * them. A command line matches a pattern from add_commands, its lowering calls a name that
 * bind_functions has bound, and that function reads its arguments by position, works on the
 * Workspace or its current WorkArea, and sets a result where it has one. The open tables and
 * settings live in the Workspace, not here. Commands over many records share one block of scope
 * arguments, so the order in scope_arguments and the offsets in scope_from and record_scope_from
 * must change together.
 */
#include "runtime/database/functions.hpp"

#include "runtime/arguments.hpp"
#include "runtime/database/keys.hpp"
#include "runtime/database/workspace.hpp"
#include "runtime/extend.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

namespace runtime::database {

namespace {

Workspace& workspace_of(CallContext& call) {
    return call.runtime().databases();
}

// For functions that need an open table: in_use gives a reference, so callers have no null to
// test. The function's name goes along to say who asked.
WorkArea& area_of(CallContext& call, std::string_view function) {
    return workspace_of(call).in_use(function);
}

// For functions that have an answer without a table: the result is null when the current area is
// unused, and callers test for it.
WorkArea* open_area(CallContext& call) {
    return workspace_of(call).current();
}

// A count, a record or an area number out of a number of any size: held within 0 and the
// largest record number, NaN as 0.
std::uint32_t whole_count(double number) {
    // The limits are applied before the cast, because converting a double outside the target's
    // range is undefined in C++. So -3 gives 0, 2.9 gives 2 and 1e12 gives 4294967295; NaN fails
    // the comparison and takes the 0 branch.
    constexpr double largest = 4'294'967'295.0;
    return number > 0 ? std::uint32_t(std::min(number, largest)) : 0;
}

// Numbers too large end at area_count + 1, not at area_count, so that they are not mistaken for
// the last area. The cap also makes the value fit an int.
int area_number(double number) {
    return int(std::min(whole_count(number), std::uint32_t(Workspace::area_count + 1)));
}

// toupper is defined for unsigned char values, and a plain char above 127 may be negative, hence
// the lambda's parameter type.
std::string upper(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// For optional arguments: NIL and values of other types read as empty text and raise no error.
std::string text_or_empty(const CallContext& call, int n) {
    const Value& value = call.argument(n);
    return value.is_character() ? value.as_character() : std::string();
}

// The fallback stands for NIL and for values of other types, so a caller can tell an omitted
// argument from .F. by choosing it.
bool logical_or(const CallContext& call, int n, bool fallback) {
    const Value& value = call.argument(n);
    return value.is_logical() ? value.as_logical() : fallback;
}

// Keeps an omitted number apart from a zero: NEXT 0 is a scope of its own, while no NEXT is none
// at all.
std::optional<std::uint32_t> count_or_none(const CallContext& call, int n) {
    const Value& value = call.argument(n);
    if (!value.is_numeric()) {
        return std::nullopt;
    }
    return whole_count(value.as_numeric().value);
}

// A block's result as a condition: NIL (the block of a clause the command did not have) holds.
Condition block_condition(Runtime& runtime, const Value& block) {
    // The condition may be kept long after the call, as a filter is, so it holds its own copy of
    // the block. The runtime is held by reference and must outlive it.
    return [&runtime, block] {
        const Value result = runtime.evaluate_block(block, {});
        if (result.is_nil()) {
            return true;
        }
        if (!result.is_logical()) {
            throw RuntimeError("condition is not logical");
        }
        return result.as_logical();
    };
}

// A code block, or the text of an expression evaluated as a macro; empty when neither is given.
Condition condition_argument(CallContext& call, int n) {
    const Value& value = call.argument(n);
    if (value.is_block()) {
        return block_condition(call.runtime(), value);
    }
    const std::string text = text_or_empty(call, n);
    // An empty Condition tests as false, and that is how callers recognise that no condition was
    // given.
    return text.empty() ? Condition() : workspace_of(call).condition_of(text);
}

Expression expression_argument(CallContext& call, int n, std::string_view function) {
    const Value& value = call.argument(n);
    if (value.is_block()) {
        // Captures the runtime and a copy of the block, not the call, so the closure does not
        // depend on the CallContext.
        return [&runtime = call.runtime(), value] { return runtime.evaluate_block(value, {}); };
    }
    return workspace_of(call).expression_of(required_text(call, n, function));
}

// A FOR or WHILE argument: a block that gives NIL on the current record is a clause the command
// did not have, and no condition.
Condition clause_argument(CallContext& call, int n) {
    const Value& value = call.argument(n);
    if (!value.is_block()) {
        return condition_argument(call, n);
    }
    // The trial below needs a record to run on; without an open area the clause counts as absent.
    WorkArea* area = open_area(call);
    if (area == nullptr) {
        return Condition();
    }
    // The commands wrap FOR and WHILE in blocks even when the clause was left out, so the only way
    // to tell is to evaluate the block once. This happens before the scan starts, so a block with
    // side effects runs once more than there are records tested.
    const Value given =
        workspace_of(call).in_area(*area, [&] { return call.runtime().evaluate_block(value, {}); });
    return given.is_nil() ? Condition() : block_condition(call.runtime(), value);
}

// FOR, WHILE, NEXT, RECORD, REST from argument `first` on, in that order.
Scope scope_from(CallContext& call, int first) {
    Scope scope;
    // With first = 2, FOR is argument 2, WHILE 3, NEXT 4, RECORD 5 and REST 6. ALL, at first + 5,
    // is read by record_scope_from alone.
    scope.for_condition = clause_argument(call, first);
    scope.while_condition = clause_argument(call, first + 1);
    scope.next = count_or_none(call, first + 2);
    scope.record = count_or_none(call, first + 3);
    scope.rest = logical_or(call, first + 4, false);
    return scope;
}

// The scope of a command that works on the current record unless it names others (DELETE,
// RECALL, REPLACE): FOR, WHILE, NEXT, RECORD, REST and ALL from argument `first` on.
Scope record_scope_from(CallContext& call, int first) {
    Scope scope = scope_from(call, first);
    const bool all = logical_or(call, first + 5, false);
    // With nothing named, the scope becomes NEXT 1 from the current record on; REST keeps the scan
    // from starting at the top. A plain DELETE thus marks one record, while DELETE ALL leaves the
    // scope without limits. NEXT 0 counts as named, since the optional holds a value.
    if (!all && !scope.for_condition && !scope.while_condition && !scope.next && !scope.record &&
        !scope.rest) {
        scope.next = 1;
        scope.rest = true;
    }
    return scope;
}

// Elements that are not text are skipped, and a value that is not an array gives an empty list.
// copy_structure takes an empty list as every field. The names are put in upper case to compare
// with field names.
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

// Without a file, USE closes the area.
void use_area(CallContext& call) {
    UseOptions options;
    options.new_area = logical_or(call, 1, false);
    options.file = text_or_empty(call, 3);
    // An empty name closes the area only when no new area was asked for; otherwise required_text
    // below deals with it.
    if (options.file.empty() && !options.new_area) {
        workspace_of(call).close_current();
        return;
    }
    options.file = required_text(call, 3, "DBUSEAREA");
    options.alias = text_or_empty(call, 4);
    // Set only from a logical: USE without SHARED or EXCLUSIVE passes NIL, which leaves the
    // default of UseOptions in force.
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
    // Text made of digits counts as a number, so "3" selects area 3 and is not looked up as an
    // alias. Empty text is excluded, because all_of holds for an empty range and would turn it
    // into area 0.
    const bool digits =
        which.is_character() && !which.as_character().empty() &&
        std::ranges::all_of(which.as_character(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        // strtod takes digits of any length without throwing, and area_number brings a huge result
        // back into range.
        const int number = area_number(std::strtod(which.as_character().c_str(), nullptr));
        // Area 0 asks for a free area. If free_area gives a number below 1, area 1 is selected.
        workspace.select(number == 0 ? std::max(workspace.free_area(), 1) : number);
    } else if (which.is_character()) {
        const int number = workspace.area_of(which.as_character());
        if (number == 0) {
            throw RuntimeError("alias not found: " + shown_name(which.as_character()));
        }
        // Reached only with a number other than 0, as 0 is how area_of reports an unknown alias.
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
    // Text asks for the number of that alias, without changing the selection; anything else gives
    // the selected area.
    set_number(call, which.is_character() ? workspace.area_of(which.as_character())
                                          : workspace.selected());
}

void alias(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    const int number =
        is_passed(call, 1) ? area_number(required_number(call, 1, "ALIAS")) : workspace.selected();
    // The pointer is null when the area has no table, and the alias is then empty text.
    WorkArea* open = workspace.area(number);
    call.set_result(Value::character(open ? open->alias() : std::string()));
}

void used(CallContext& call) {
    set_logical(call, open_area(call) != nullptr);
}

// ---- indexes

// Index files named by a text (several separated by commas, as SET INDEX TO and USE ... INDEX
// give them) or an array of texts.
void set_index(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    std::vector<std::string> files = names_argument(call, 1);
    // For anything but an array the list is still empty, and the text fills it. "CUST, , DATE"
    // splits into "CUST", " " and " DATE"; the blank piece is skipped and the others lose their
    // outer spaces, which leaves CUST and DATE.
    if (!call.argument(1).is_array()) {
        std::istringstream list(required_text(call, 1, "DBSETINDEX"));
        for (std::string file; std::getline(list, file, ',');) {
            const std::size_t first = file.find_first_not_of(' ');
            if (first != std::string::npos) {
                // For " DATE" the first letter is at 1 and the last at 4, so the length is 4 - 1 +
                // 1 = 4.
                files.push_back(file.substr(first, file.find_last_not_of(' ') - first + 1));
            }
        }
    }
    // Adds to the indexes already open. SET INDEX TO gets its fresh list by calling DBCLEARINDEX
    // first in its lowering. Files are opened in list order, and an error at one leaves those
    // before it done.
    for (const std::string& file : files) {
        workspace.set_index(file);
    }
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
    // The key's text is required, its block optional: without one, options.key stays as
    // IndexOptions sets it up. The condition below works the same way, except that its text is
    // optional too.
    if (call.argument(3).is_block()) {
        options.key = expression_argument(call, 3, "DBCREATEINDEX");
    }
    options.condition_text = text_or_empty(call, 5);
    if (call.argument(6).is_block()) {
        options.condition = condition_argument(call, 6);
    }
    // INDEX ON without UNIQUE passes NIL here, not .F., so that the workspace's own unique setting
    // decides.
    options.unique = logical_or(call, 4, workspace_of(call).unique());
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
    // The SEEK command passes the value alone, so the workspace's soft-seek setting applies; a
    // logical in argument 2 overrides it for this one search.
    const bool soft = logical_or(call, 2, workspace.soft_seek());
    set_logical(call, area_of(call, "DBSEEK").seek(call.argument(1), soft));
}

void index_key(CallContext& call) {
    WorkArea* open = open_area(call);
    std::string text;
    if (open != nullptr) {
        const std::size_t order =
            is_passed(call, 1) ? whole_count(required_number(call, 1, "INDEXKEY")) : open->order();
        // Order 0, like no argument, means the order in force. If that is 0 as well, no index
        // applies and the text stays empty.
        const std::size_t which = order == 0 ? open->order() : order;
        if (which >= 1 && which <= open->index_count()) {
            // Orders count from 1 and the list from 0: order 2 reads indexes()[1].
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
    // NaN is the one value unequal to itself. It is caught first because clamp would let it
    // through and its conversion to an integer is undefined. The limits are symmetric, since a
    // skip can go backwards.
    area_of(call, "DBSKIP")
        .skip(count != count ? 0 : std::int64_t(std::clamp(count, -farthest, farthest)));
}

// ---- records

void append(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    // Cleared before the attempt, so that NETERR() afterwards does not show a failure left from an
    // earlier call.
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
    // With no table open there is nothing to write, and the call does nothing instead of raising
    // an error.
    if (WorkArea* open = open_area(call)) {
        open->flush();
    }
}

void commit_all(CallContext& call) {
    workspace_of(call).commit_all();
}

// A block with its text for DBFILTER(), or the text alone.
void set_filter(CallContext& call) {
    WorkArea& area = area_of(call, "DBSETFILTER");
    std::string text = text_or_empty(call, 2);
    Condition condition;
    if (call.argument(1).is_block()) {
        condition = condition_argument(call, 1);
    } else {
        // The text in argument 2 comes first, then the one in argument 1. SET FILTER TO with a
        // condition passes a block alone, so its text stays empty.
        text = text.empty() ? text_or_empty(call, 1) : text;
        condition = text.empty() ? Condition() : workspace_of(call).condition_of(text);
    }
    // An empty condition removes the filter, so calling with neither block nor text is the same as
    // clearing it.
    if (!condition) {
        area.clear_filter();
        return;
    }
    area.set_filter(std::move(condition), text);
}

void clear_filter(CallContext& call) {
    if (WorkArea* open = open_area(call)) {
        open->clear_filter();
    }
}

void evaluate_each(CallContext& call) {
    WorkArea& area = area_of(call, "DBEVAL");
    const Expression action = expression_argument(call, 1, "DBEVAL");
    // The action runs through in_area for each record, so its field names refer to this table even
    // if the block selects another area on the way.
    area.for_each(scope_from(call, 2), [&] { workspace_of(call).in_area(area, action); });
}

void mark_records(CallContext& call, bool deleted) {
    WorkArea& area = area_of(call, deleted ? "DELETE" : "RECALL");
    // The record scope, not the plain one: without clauses just the current record is marked,
    // where COUNT or SUM with the same arguments would have no such limit.
    area.for_each(record_scope_from(call, 1), [&] { area.set_deleted(deleted); });
}

void delete_records(CallContext& call) {
    mark_records(call, true);
}

void recall_records(CallContext& call) {
    mark_records(call, false);
}

// __DBREPLACE({cField, bValue, ...}, for, while, next, record, rest, all): NIL fields are pairs
// the command did not have.
void replace(CallContext& call) {
    WorkArea& area = area_of(call, "REPLACE");
    const Value& pairs = call.argument(1);
    if (!pairs.is_array()) {
        argument_error("REPLACE");
    }
    // Field names are turned into positions before the scan, so an unknown name stops the command
    // with no record changed.
    std::vector<std::pair<std::size_t, Value>> assignments;
    const ArrayElements& elements = *pairs.as_array();
    // Elements go in twos, name then value, and i + 1 < size drops a name without a value at the
    // end. The command form sends twelve elements whatever was typed; the unused pairs have NIL
    // names and are skipped here.
    for (std::size_t i = 0; i + 1 < elements.size(); i += 2) {
        if (!elements[i].is_character()) {
            continue;
        }
        const std::size_t position = area.field_position(elements[i].as_character());
        if (position == 0) {
            throw RuntimeError("no field " + shown_name(elements[i].as_character()) + " in " +
                               area.alias());
        }
        assignments.emplace_back(position - 1, elements[i + 1]);
    }
    Runtime& runtime = call.runtime();
    area.for_each(record_scope_from(call, 2), [&] {
        for (const auto& [field, value] : assignments) {
            // A block is evaluated again on each record and a plain value is stored as it is.
            // Pairs are handled in order, so a block runs after the pairs before it have been set
            // on the same record.
            area.set_field(field, value.is_block() ? runtime.evaluate_block(value, {}) : value);
        }
    });
}

// COUNT, SUM and AVERAGE over a scope (FOR, WHILE, NEXT, RECORD, REST after the value).
void count(CallContext& call) {
    WorkArea& area = area_of(call, "COUNT");
    std::int64_t counted = 0;
    area.for_each(scope_from(call, 1), [&] { ++counted; });
    set_number(call, counted);
}

// Adds to the caller's counter as well as giving the total, because AVERAGE needs both. The first
// value that is not numeric, NIL included, ends the command with an error and no result.
double total_of(CallContext& call, std::int64_t& counted, std::string_view function) {
    WorkArea& area = area_of(call, function);
    const Expression value = expression_argument(call, 1, function);
    double total = 0;
    area.for_each(scope_from(call, 2), [&] {
        const Value each = workspace_of(call).in_area(area, value);
        if (!each.is_numeric()) {
            throw RuntimeError(std::string(function) + ": the value is not numeric");
        }
        total += each.as_numeric().value;
        ++counted;
    });
    return total;
}

void sum(CallContext& call) {
    std::int64_t counted = 0;
    call.set_result(Value::number(total_of(call, counted, "SUM"), call.runtime().decimals()));
}

void average(CallContext& call) {
    std::int64_t counted = 0;
    const double total = total_of(call, counted, "AVERAGE");
    // No records give 0, which avoids dividing zero by zero. Totals of 10 and 15 over two records
    // give 12.5, shown with the runtime's number of decimals.
    call.set_result(
        Value::number(counted == 0 ? 0 : total / double(counted), call.runtime().decimals()));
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
        // The new table follows the field order of the source, not that of the list, and a listed
        // name the source lacks is passed over without an error.
        if (names.empty() || std::ranges::find(names, field.name) != names.end()) {
            fields.push_back(field);
        }
    }
    workspace.create_table(required_text(call, 1, "__DBCOPYSTRUCT"), fields);
}

void copy(CallContext& call) {
    // The scope is built before copy_to starts, so the trial evaluation of FOR and WHILE runs on
    // the record that is current at the call.
    workspace_of(call).copy_to(required_text(call, 1, "__DBCOPY"), names_argument(call, 2),
                               scope_from(call, 3));
}

void append_from(CallContext& call) {
    workspace_of(call).append_from(required_text(call, 1, "__DBAPP"), names_argument(call, 2),
                                   scope_from(call, 3));
}

FieldSpec field_spec_of(const Value& row) {
    // A row is name, type, length and decimals; elements after the fourth are ignored. The code
    // below reads them without further tests, so it relies on argument_error not returning.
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
    // Only the first letter of the type counts, in either case: "Character" gives C. The cast
    // accepts any letter, so the value is tested against the known types further down.
    spec.type = FieldType(std::toupper(static_cast<unsigned char>(parts[1].as_character()[0])));
    spec.length = whole_count(parts[2].as_numeric().value);
    // Capped before it is narrowed to a byte, as 256 would otherwise wrap round to 0.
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
    // Every row is converted before create_table is called, so a bad row raises its error before
    // any file is made.
    for (const Value& row : *rows.as_array()) {
        fields.push_back(field_spec_of(row));
    }
    workspace_of(call).create_table(required_text(call, 1, "DBCREATE"), fields);
}

void structure(CallContext& call) {
    // The rows have the layout DBCREATE takes, name, type, length and decimals, so the result can
    // be passed to it to make a table of the same structure. Without a table the array is empty.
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
    // Without a table both EOF() and BOF() are true, so a loop that runs until the end of the file
    // stops at once.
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
    // The number is read first, so that argument 1 is checked even when no table is open.
    const double number = required_number(call, 1, function);
    // Compared as a double, before any conversion, so a huge number is refused rather than cut
    // down to a valid one. A fraction is dropped afterwards: 2.7 gives field 2 in a table of
    // three.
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
    // Counts from 1, the same numbering FIELDNAME, FIELDGET and FIELDPUT take, with 0 for an
    // unknown name or no table.
    set_number(call, open ? std::int64_t(open->field_position(name)) : 0);
}

void field_get(CallContext& call) {
    WorkArea* open = open_area(call);
    // A field that is not null also proves that open is not null. Without a field no result is
    // set, and no error is raised.
    if (field_argument(call, open, "FIELDGET") != nullptr) {
        call.set_result(open->field(whole_count(required_number(call, 1, "FIELDGET")) - 1));
    }
}

void field_put(CallContext& call) {
    WorkArea* open = open_area(call);
    if (field_argument(call, open, "FIELDPUT") != nullptr) {
        // The language counts fields from 1 and set_field from 0. The result is the value as
        // passed, not what the field holds after storing it.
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
    // A month of 0 means the table has no update date; it gives day 0, the same as no open table.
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
    // Earlier locks are released first, so RLOCK() holds one record at a time, and they are gone
    // even when the new lock is refused. DBRLOCK() leaves them and adds to them.
    area.unlock();
    set_logical(call, area.lock_record(area.record_number()));
}

void file_lock(CallContext& call) {
    set_logical(call, area_of(call, "FLOCK").lock_file());
}

void add_record_lock(CallContext& call) {
    WorkArea& area = area_of(call, "DBRLOCK");
    const auto number = count_or_none(call, 1);
    // Without a number the current record is locked.
    set_logical(call, area.lock_record(number.value_or(area.record_number())));
}

void unlock(CallContext& call) {
    if (WorkArea* open = open_area(call)) {
        open->unlock();
    }
}

void net_error(CallContext& call) {
    Workspace& workspace = workspace_of(call);
    // Read before the change, so that a call with an argument returns the previous state and the
    // caller can put it back.
    const bool was = workspace.net_error();
    if (call.argument(1).is_logical()) {
        workspace.set_net_error(call.argument(1).as_logical());
    }
    set_logical(call, was);
}

} // namespace

void bind_functions(SymbolTable& symbols) {
    // The lowerings in add_commands call these functions by name, so a name changed here must
    // change there too. Two names may share a function, as RECCOUNT and LASTREC do.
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
        {"__DBDELETE", delete_records},
        {"__DBRECALL", recall_records},
        {"__DBREPLACE", replace},
        {"__DBCOUNT", count},
        {"__DBSUM", sum},
        {"__DBAVERAGE", average},
    };
    for (const auto& [name, function] : functions) {
        symbols.bind(name, function, Binding::builtin, "the run time's databases");
    }
}

namespace {

// FOR, WHILE, NEXT, RECORD, REST and ALL of a command, in the order the functions take them.
constexpr std::string_view scope_clauses =
    " [FOR <for>] [WHILE <while>] [NEXT <next>] [RECORD <record>] [REST <rest:flag>] "
    "[ALL <all:flag>]";
// FOR and WHILE travel as blocks because they are evaluated anew on each record; the other four
// are values taken once. A function whose scope starts at argument n finds these six at n to n +
// 5.
constexpr std::string_view scope_arguments =
    "{|| <for>}, {|| <while>}, <next>, <record>, <rest>, <all>";

// Replaces the first mark, 7 being the length of "<scope>". The mark must be there: without it,
// find gives npos and replace throws. "__DBRECALL(<scope>)" becomes a call with the six scope
// arguments.
std::string with_scope(std::string_view lowering) {
    std::string text(lowering);
    const std::size_t mark = text.find("<scope>");
    text.replace(mark, 7, scope_arguments);
    return text;
}

} // namespace

// Plainer forms first: a command added later is tried before those added earlier.
void add_commands(CommandTable& commands) {
    // The strings are owned because many are put together here. GO TOP must stay after GO
    // <record>, or TOP would be tried as a record number first. In the USE form, USED() is checked
    // before the indexes are set, so they are not opened when the table was not. SHARED wins over
    // EXCLUSIVE when both are given.
    const std::pair<std::string, std::string> forms[] = {
        {"USE", "DBCLOSEAREA()"},
        {"USE <file:text> [ALIAS <alias:name>] [INDEX <indexes:text>] [NEW <new:flag>] "
         "[EXCLUSIVE <exclusive:flag>] [SHARED <shared:flag>] [READONLY <readonly:flag>]",
         "DBUSEAREA(<new>, NIL, <file>, <alias>, IIF(<shared>, .T., IIF(<exclusive>, .F., NIL)), "
         "<readonly>); IIF(USED() .AND. <indexes> != NIL, DBSETINDEX(<indexes>), NIL)"},
        {"CLOSE", "DBCLOSEAREA()"},
        {"CLOSE DATABASES", "DBCLOSEALL()"},
        {"CLOSE ALL", "DBCLOSEALL()"},
        {"CLOSE INDEXES", "DBCLEARINDEX()"},
        {"SELECT <area:name>", "DBSELECTAREA(<area>)"},
        {"GO <record>", "DBGOTO(<record>)"},
        {"GOTO <record>", "DBGOTO(<record>)"},
        {"GO TOP", "DBGOTOP()"},
        {"GOTO TOP", "DBGOTOP()"},
        {"GO BOTTOM", "DBGOBOTTOM()"},
        {"GOTO BOTTOM", "DBGOBOTTOM()"},
        {"SKIP [<count>]", "DBSKIP(<count>)"},
        {"APPEND BLANK", "DBAPPEND()"},
        // The pairs and the scope in any order, as one run of groups.
        // (the scope's groups first, so that ALL is not taken for a field's name).
        {"REPLACE" + std::string(scope_clauses) +
             " [<f1:name> WITH <v1>] [, <f2:name> WITH <v2>] [, <f3:name> WITH <v3>] "
             "[, <f4:name> WITH <v4>] [, <f5:name> WITH <v5>] [, <f6:name> WITH <v6>]",
         with_scope("__DBREPLACE({<f1>, {|| <v1>}, <f2>, {|| <v2>}, <f3>, {|| <v3>}, <f4>, "
                    "{|| <v4>}, <f5>, {|| <v5>}, <f6>, {|| <v6>}}, <scope>)")},
        {"DELETE" + std::string(scope_clauses), with_scope("__DBDELETE(<scope>)")},
        {"RECALL" + std::string(scope_clauses), with_scope("__DBRECALL(<scope>)")},
        {"PACK", "__DBPACK()"},
        {"ZAP", "__DBZAP()"},
        {"LOCATE" + std::string(scope_clauses), with_scope("__DBLOCATE(<scope>)")},
        {"CONTINUE", "__DBCONTINUE()"},
        {"SET FILTER TO", "DBCLEARFILTER()"},
        {"SET FILTER TO <condition>", "DBSETFILTER({|| <condition>})"},
        {"COUNT TO <target:var>" + std::string(scope_clauses),
         with_scope("<target> := __DBCOUNT(<scope>)")},
        {"SUM <value> TO <target:var>" + std::string(scope_clauses),
         with_scope("<target> := __DBSUM({|| <value>}, <scope>)")},
        {"AVERAGE <value> TO <target:var>" + std::string(scope_clauses),
         with_scope("<target> := __DBAVERAGE({|| <value>}, <scope>)")},
        {"COPY TO <file:text> [FIELDS <fields:names>]" + std::string(scope_clauses),
         with_scope("__DBCOPY(<file>, {<fields>}, <scope>)")},
        {"COPY STRUCTURE TO <file:text> [FIELDS <fields:names>]",
         "__DBCOPYSTRUCT(<file>, {<fields>})"},
        {"APPEND FROM <file:text> [FIELDS <fields:names>]" + std::string(scope_clauses),
         with_scope("__DBAPP(<file>, {<fields>}, <scope>)")},
        {"INDEX ON <key:text> TO <file:text> [UNIQUE <unique:flag>] [FOR <for:text>]",
         "DBCREATEINDEX(<file>, <key>, NIL, IIF(<unique>, .T., NIL), <for>)"},
        {"SET INDEX TO [<indexes:text>]",
         "DBCLEARINDEX(); IIF(<indexes> != NIL, DBSETINDEX(<indexes>), NIL)"},
        {"SET ORDER TO [<order>]", "DBSETORDER(IIF(<order> == NIL, 0, <order>))"},
        {"REINDEX", "DBREINDEX()"},
        {"SEEK <value>", "DBSEEK(<value>)"},
    };
    // Added from first to last, so a row's place in the array decides when its pattern is tried.
    for (const auto& [pattern, lowering] : forms) {
        commands.add(pattern, lowering);
    }
}

} // namespace runtime::database
