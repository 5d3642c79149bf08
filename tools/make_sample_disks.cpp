// make-sample-disks OUTDIR: writes the sample suite disks (see tools/sample_disks.hpp) as
// folders OUTDIR/menu, OUTDIR/inventory, OUTDIR/pos, OUTDIR/screen, OUTDIR/ce, OUTDIR/blank and
// one per module program archive (OUTDIR/wenkpe, OUTDIR/wenkae, ...).

#include "tools/sample_disks.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: make-sample-disks OUTDIR\n";
        return 2;
    }
    try {
        tools::write_sample_disks(argv[1]);
    } catch (const std::exception& error) {
        std::cerr << "make-sample-disks: " << error.what() << '\n';
        return 1;
    }
    for (const tools::SampleDisk& disk : tools::sample_disks()) {
        std::cout << argv[1] << '/' << disk.folder << ':';
        for (const tools::SampleFile& file : disk.files) {
            std::cout << ' ' << file.name;
        }
        std::cout << '\n';
    }
    return 0;
}
