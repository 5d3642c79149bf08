/*
 * Holds the constant table of what belongs to each module archive and answers lookups in it by
 * archive path. The command lines stand in named arrays, the table's rows refer to those arrays,
 * and find_module_entry hands out pointers to the rows. Everything is built at compile time and
 * never written, so the pointers stay valid for the whole run and callers release nothing.
 * module_archive_names draws on the search list instead of the table, so it also gives names that
 * have no row.
 */
#include "setup/catalogue.hpp"

namespace setup {

namespace {
// Each pair is foreground, then background, in the installer's colour numbers: 15 on 1 is bright
// white on blue.
constexpr Colours program_colours{11, 4};
constexpr Colours document_colours{15, 1};
constexpr Colours menu_colours{0, 4};

using namespace std::string_view_literals;
// A row keeps only a span over its commands, so these arrays need static storage; a temporary list
// would leave the span dangling. The sv suffix makes the element type string_view, which the span
// requires, where a plain literal would give a character pointer.
constexpr std::array inventory{"A:WENKIE"sv};
constexpr std::array point_of_sale{"A:WENKPE"sv};
constexpr std::array receivable{"A:WENKAE"sv};
constexpr std::array payable{"A:WENKVE"sv};
constexpr std::array back_orders{"A:WENKOE"sv};
constexpr std::array price_books{"A:WENKBE"sv};
constexpr std::array quotes{"A:WENKQE"sv};
constexpr std::array end_of_period{"A:WENKEE"sv};
// One row can have several commands, and not all of them name an archive: the fourth here is a
// plain COPY. WENKCK, WENKSM and WENKUE also have rows of their own.
constexpr std::array menu{"A:WENKME -O"sv, "A:WENKCK -O"sv, "A:WENKSM -O"sv, "COPY A:MENU.BAT"sv,
                          "A:WENKUE -O"sv};
constexpr std::array clock{"A:WENKCK"sv};
constexpr std::array update{"A:WENKUE"sv};
constexpr std::array indexing{"A:WENKXE"sv};
constexpr std::array reports{"A:WENKRE"sv};
constexpr std::array pas{"A:WENKIDE"sv};
constexpr std::array ledger{"A:WENKGE"sv};
constexpr std::array lookup{"A:WENKLE"sv};
constexpr std::array mrp{"A:WENKWE"sv};
constexpr std::array payroll{"A:WENKYE"sv};
constexpr std::array screens{"COPY A:\\"sv};
constexpr std::array bar_codes{"A:WENK39"sv};
constexpr std::array point_of_sale_documents{"A:WENKPD"sv, "A:WENKPS"sv};
constexpr std::array payable_documents{"A:WENKVD"sv};
constexpr std::array membership{"A:WENKDE"sv};
// The same two archives as in point_of_sale_documents, in the opposite order: each of the two rows
// lists its own archive first.
constexpr std::array point_of_sale_second{"A:WENKPS"sv, "A:WENKPD"sv};
constexpr std::array receivable_documents{"A:WENKAD"sv};
constexpr std::array ledger_documents{"A:WENKGD"sv};
constexpr std::array order_entry{"A:WENKZE"sv};
constexpr std::array report_documents{"A:WENKRD"sv};
// WENKNEW appears in the table only as this second command and has no row, which is why
// module_archive_names has to add it by hand.
constexpr std::array system_files{"A:WENKSM -O"sv, "A:WENKNEW -O"sv};
constexpr std::array mrp_documents{"A:WENKWD"sv};
constexpr std::array time_billing{"A:WENKTE"sv};
constexpr std::array time_billing_documents{"A:WENKTD"sv};
constexpr std::array shipping_log{"A:WENKSE"sv};

// In search-list order; "WENKCE.EXE" (position 19) has no entry.
constexpr std::array<ModuleEntry, search_list_length - 1> module_table{{
    {"WENKIE.EXE", "WENKINV", "\\WENKINV\\WENKINV.EXE", program_colours, "CD\\WENKINV", inventory},
    {"WENKPE.EXE", "WENKPOS", "\\WENKPOS\\WENKPOS.EXE", program_colours, "CD\\WENKPOS",
     point_of_sale},
    {"WENKAE.EXE", "WENKAR", "\\WENKAR\\WENKAR.EXE", program_colours, "CD\\WENKAR", receivable},
    {"WENKVE.EXE", "WENKAP", "\\WENKAP\\WENKAP.EXE", program_colours, "CD\\WENKAP", payable},
    {"WENKOE.EXE", "WENKBO", "\\WENKBO\\WENKBO.EXE", program_colours, "CD\\WENKBO", back_orders},
    {"WENKBE.EXE", "WENKPB", "\\WENKPB\\WENKPB.EXE", program_colours, "CD\\WENKPB", price_books},
    {"WENKQE.EXE", "WENKQUO", "\\WENKQUO\\WENKQUO.EXE", program_colours, "CD\\WENKQUO", quotes},
    {"WENKEE.EXE", "WENKEOP", "\\WENKEOP\\WENKEOP.EXE", program_colours, "CD\\WENKEOP",
     end_of_period},
    {"WENKME.EXE", "WENK", "\\WENK\\WENKMENU.EXE", menu_colours, "CD\\WENK", menu},
    {"WENKCK.EXE", "WENK", "\\WENK\\WENKCLOK.EXE", program_colours, "CD\\WENK", clock},
    {"WENKUE.EXE", "WENK", "\\WENK\\WENKUPDT.EXE", program_colours, "CD\\WENK", update},
    {"WENKXE.EXE", "WENKX", "\\WENKX\\WENKX.EXE", program_colours, "CD\\WENKX", indexing},
    {"WENKRE.EXE", "WENKRPT", "\\WENKRPT\\WENKRPT.EXE", program_colours, "CD\\WENKRPT", reports},
    {"WENKIDE.EXE", "WENKPAS", "\\WENKPAS\\WENKPAS.EXE", program_colours, "CD\\WENKPAS", pas},
    {"WENKGE.EXE", "WENKGL", "\\WENKGL\\WENKGL.EXE", program_colours, "CD\\WENKGL", ledger},
    {"WENKLE.EXE", "WENKLU", "\\WENKLU\\WENKLU.EXE", program_colours, "CD\\WENKLU", lookup},
    {"WENKWE.EXE", "WENKMRP", "\\WENKMRP\\WENKMRP.EXE", program_colours, "CD\\WENKMRP", mrp},
    {"WENKYE.EXE", "WENKPAY", "\\WENKPAY\\WENKPAY.EXE", program_colours, "CD\\WENKPAY", payroll},
    {"WENKSCRN.EXE", "WENK", "\\WENK\\WENKSCRN.EXE", program_colours, "CD\\WENK", screens},
    {"WENK39.EXE", "WENKBAR", "\\WENKBAR\\WENKBAR.EXE", program_colours, "CD\\WENKBAR", bar_codes},
    {"WENKPD.EXE", "WENKPOS", "\\WENKPOS\\WENKPOS.DOC", document_colours, "CD\\WENKPOS",
     point_of_sale_documents},
    {"WENKVD.EXE", "WENKAP", "\\WENKAP\\WENKAP.DOC", document_colours, "CD\\WENKAP",
     payable_documents},
    {"WENKDE.EXE", "WENKMEM", "\\WENKMEM\\WENKMEM.EXE", program_colours, "CD\\WENKMEM", membership},
    {"WENKPS.EXE", "WENKPOS", "\\WENKPOS\\WENKPOSS.EXE", document_colours, "CD\\WENKPOS",
     point_of_sale_second},
    {"WENKAD.EXE", "WENKAR", "\\WENKAR\\WENKAR.DOC", document_colours, "CD\\WENKAR",
     receivable_documents},
    {"WENKGD.EXE", "WENKGL", "\\WENKGL\\WENKGL.DOC", document_colours, "CD\\WENKGL",
     ledger_documents},
    {"WENKZE.EXE", "WENKORD", "\\WENKORD\\WENKORD.EXE", program_colours, "CD\\WENKORD",
     order_entry},
    {"WENKRD.EXE", "WENKRPT", "\\WENKRPT\\WENKRPT.DOC", program_colours, "CD\\WENKRPT",
     report_documents},
    {"WENKSM.EXE", "WENK", "\\WENK\\SYSTEM.DOC", menu_colours, "CD\\WENK", system_files},
    {"WENKWD.EXE", "WENKMRP", "\\WENKMRP\\WENKMRP.DOC", program_colours, "CD\\WENKMRP",
     mrp_documents},
    {"WENKTE.EXE", "WENKTB", "\\WENKTB\\WENKTB.EXE", program_colours, "CD\\WENKTB", time_billing},
    {"WENKTD.EXE", "WENKTB", "\\WENKTB\\WENKTB.DOC", document_colours, "CD\\WENKTB",
     time_billing_documents},
    {"WENKSE.EXE", "WENKLOG", "\\WENKLOG\\WENKLOG.EXE", program_colours, "CD\\WENKLOG",
     shipping_log},
}};
} // namespace

const ModuleEntry* find_module_entry(std::string_view archive_path) {
    // The drive prefix must match exactly, so a path starting with a lower-case a: gives null.
    if (!archive_path.starts_with(source_drive)) {
        return nullptr;
    }
    // This is a view into the caller's text, used only during the search, so nothing is copied.
    const std::string_view name = archive_path.substr(source_drive.size());
    for (const ModuleEntry& entry : module_table) {
        // With the prefix gone, A:WENKIE.EXE is compared as WENKIE.EXE and finds the first row.
        // A:\WENKIE.EXE keeps its backslash and finds none. The rows fill the array completely;
        // one row too few would leave a blank entry at the end that a bare A: would match.
        if (entry.archive == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<std::string> module_archive_names() {
    // The names are copied into strings the caller owns. WENKCE.EXE is among them although
    // find_module_entry gives null for it, so a caller that looks up each name must expect null.
    std::vector<std::string> names(archive_search_list.begin(), archive_search_list.end());
    // Added last, after the 34 names of the search list, which makes 35 in all. The extension is
    // written out here, while the command that runs it leaves it off.
    names.emplace_back("WENKNEW.EXE");
    return names;
}

} // namespace setup
