#pragma once
// libarchive readers set up for module archives.

#include <archive.h>
#include <memory>

namespace pc::archive {

struct ArchiveReaderDeleter {
    void operator()(struct archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<struct archive, ArchiveReaderDeleter>;

// A reader for the archive formats a module archive may be in, each also behind an SFX stub
// where libarchive looks for one (ZIP by its central directory, RAR, LHA, 7-Zip, CAB), and for
// the compressions libarchive does itself. Left out: mtree, whose entries name host files that
// libarchive would read, and the "raw" and "empty" pseudo formats. nullptr if out of memory.
ArchiveReader new_module_archive_reader();

/// A reader for a ZIP found by its central directory (also behind an SFX stub) and nothing
/// else: it asks no other format's bidder, each of which reads through the whole stub. The
/// streaming ZIP reader is left out, as it would take folders without a trailing slash for files
/// and entries with a data descriptor without their declared size. nullptr if out of memory.
ArchiveReader new_zip_archive_reader();

/// The ZIP reader where the file has a ZIP central directory, otherwise the module archive one.
ArchiveReader new_archive_reader_for(bool has_zip_directory);

} // namespace pc::archive
