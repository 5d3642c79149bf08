#pragma once
// The sample suite's module disks: one per module program archive of the installer's catalogue
// that the first sample disks lack, so that a whole suite can be installed. Each archive holds
// the module's program, its .DOC and a few tables with an index.

#include "tools/sample_disks.hpp"

#include <ctime>
#include <string>

namespace tools {

struct SampleModule {
    std::string archive; // "WENKPE.EXE"
    std::string folder;  // "WENKPOS": the module's directory, its program "WENKPOS.EXE"
    std::string title;   // "Point of Sale"
    std::string table;   // the main table's name, "SALES"
    bool has_own_doc;    // false where a documentation archive of its own brings the .DOC
};

const std::vector<SampleModule>& sample_modules();

// The disks, named by the archive in lower case without ".EXE"; every member dated `time`.
std::vector<SampleDisk> module_disks(std::time_t time);

// The .DOC of a module: a long text in CR LF lines (sections, a search word per section).
std::string module_doc(const SampleModule& module);

} // namespace tools
