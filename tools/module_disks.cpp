/*
 * Builds one disk per entry of a fixed module list, each holding a single self-extracting archive.
 * module_disks() walks the list, members() makes an archive's contents from the entry's names and
 * title, and build_self_extractor() packs them. Tables and manuals are computed from the entry and
 * the constants below, so the only date from outside is the one the caller passes for the members.
 */
#include "tools/module_disks.hpp"

#include "tools/sample_tables.hpp"
#include "tools/self_extractor.hpp"

#include <algorithm>
#include <cctype>

namespace tools {
namespace {

// At most 12 while the codes are taken modulo 13: record 13 would get code 0 and record 14 would
// repeat record 1's. The number also serves as the day in UPDATED.
constexpr int records_per_table = 12;
constexpr int history_records = 5;
constexpr int doc_sections = 8;
constexpr int lines_per_section = 14;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Only for 0 to 99: 7 gives "07", while 100 would give a character that is no digit.
std::string two_digits(int value) {
    return std::string(1, char('0' + value / 10)) + char('0' + value % 10);
}

// CODE (the index key), NAME, AMOUNT, UPDATED; records 4 and 9 deleted, so that a pack has
// something to remove.
SampleTable main_table(const SampleModule& module) {
    SampleTable table;
    table.fields = {
        {"CODE", 'C', 8, 0}, {"NAME", 'C', 30, 0}, {"AMOUNT", 'N', 10, 2}, {"UPDATED", 'D', 8, 0}};
    for (int i = 1; i <= records_per_table; ++i) {
        // Codes out of order, so that the index's order is not the records'.
        const int code = (i * 7) % 13;
        // Record 1 of SALES is "SALE07", "Point of Sale record 1", "125.03", "19940501"; record 2
        // has code "SALE01" and so comes first in the index.
        table.records.push_back(
            {i == 4 || i == 9,
             {module.table.substr(0, 4) + two_digits(code),
              module.title + " record " + std::to_string(i),
              std::to_string(i * 125) + "." + two_digits(i * 3 % 100), "199405" + two_digits(i)}});
    }
    return table;
}

SampleTable history_table(const SampleModule& module) {
    SampleTable table;
    table.fields = {{"DATE", 'D', 8, 0}, {"CODE", 'C', 8, 0}, {"NOTE", 'C', 40, 0}};
    table.year = 1994;
    table.month = 5;
    table.day = 20;
    // Codes 01 to 05 all occur in the main table too; 02 is the code of its deleted record 4. The
    // dates run from 11 to 15 May 1994.
    for (int i = 1; i <= history_records; ++i) {
        table.records.push_back(
            {false,
             {"199405" + two_digits(10 + i), module.table.substr(0, 4) + two_digits(i),
              "Entry " + std::to_string(i) + " of the " + module.title + " history"}});
    }
    return table;
}

std::vector<ArchiveMember> members(const SampleModule& module) {
    // One table serves both the .DBF and the .NTX, because the index stores record numbers that
    // must fit the records' order in the table.
    const SampleTable table = main_table(module);
    std::vector<ArchiveMember> out = {
        {module.folder + ".EXE", sample_module(module.folder + ".EXE")},
        {module.table + ".DBF", dbf_bytes(table)},
        {module.table + ".NTX", ntx_bytes(table, "CODE")},
        {"HISTORY.DBF", dbf_bytes(history_table(module))},
    };
    // The one entry without it is WENKPOS, whose WENKPOS.DOC comes in WENKPD.EXE on the "pos"
    // disk.
    if (module.has_own_doc) {
        out.push_back({module.folder + ".DOC", module_doc(module)});
    }
    return out;
}

} // namespace

const std::vector<SampleModule>& sample_modules() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<SampleModule> modules = {
        {"WENKPE.EXE", "WENKPOS", "Point of Sale", "SALES", false},
        {"WENKAE.EXE", "WENKAR", "Accounts Receivable", "CUSTOMER", true},
        {"WENKVE.EXE", "WENKAP", "Accounts Payable", "VENDORS", true},
        {"WENKOE.EXE", "WENKBO", "BackOrders", "BACKORD", true},
        {"WENKBE.EXE", "WENKPB", "Price Books", "PRICES", true},
        {"WENKQE.EXE", "WENKQUO", "Quotes", "QUOTES", true},
        {"WENKEE.EXE", "WENKEOP", "End of Period/Purge", "PERIODS", true},
        {"WENKXE.EXE", "WENKX", "Indexing", "INDEXES", true},
        {"WENKRE.EXE", "WENKRPT", "Smart Reports", "REPORTS", true},
        {"WENKIDE.EXE", "WENKPAS", "WENKPAS", "PASSES", true},
        {"WENKGE.EXE", "WENKGL", "General Ledger", "ACCOUNTS", true},
        {"WENKLE.EXE", "WENKLU", "Database LookUp", "LOOKUP", true},
        {"WENKWE.EXE", "WENKMRP", "MRP", "PARTS", true},
        {"WENKYE.EXE", "WENKPAY", "Payroll", "EMPLOYEE", true},
        {"WENK39.EXE", "WENKBAR", "Bar Codes", "LABELS", true},
        {"WENKDE.EXE", "WENKMEM", "Membership", "MEMBERS", true},
        {"WENKZE.EXE", "WENKORD", "Order Entry", "ORDERS", true},
        {"WENKTE.EXE", "WENKTB", "Time & Billing", "TIMECARD", true},
        {"WENKSE.EXE", "WENKLOG", "Shipping Log", "SHIPMENT", true},
    };
    return modules;
}

std::string module_doc(const SampleModule& module) {
    std::string text = module.title + " - WENK sample documentation\r\n\r\n";
    // Each section is a heading, 14 lines and a blank one, which makes 131 lines with the title
    // and the end. The words "topic1" to "topic8" each occur once, so a search has one place to
    // find.
    for (int section = 1; section <= doc_sections; ++section) {
        text += "Section " + std::to_string(section) + ": topic" + std::to_string(section) + "\r\n";
        for (int line = 1; line <= lines_per_section; ++line) {
            text += "  Line " + std::to_string(line) + " of section " + std::to_string(section) +
                    " of the " + module.title + " manual.\r\n";
        }
        text += "\r\n";
    }
    return text + "End of the " + module.title + " documentation.\r\n";
}

std::vector<SampleDisk> module_disks(std::time_t time) {
    std::vector<SampleDisk> disks;
    for (const SampleModule& module : sample_modules()) {
        // "WENKPE.EXE" becomes "wenkpe"; a name without a dot would be kept whole.
        const std::string folder = lower(module.archive.substr(0, module.archive.find('.')));
        disks.push_back({folder, {{module.archive, build_self_extractor(members(module), time)}}});
    }
    return disks;
}

} // namespace tools
