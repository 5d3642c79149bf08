#include "dos_programs/archive/archive_reader.hpp"

namespace pc::archive {

ArchiveReader new_module_archive_reader() {
    ArchiveReader reader(archive_read_new());
    if (!reader) {
        return reader;
    }
    struct archive* a = reader.get();
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a); // both the streaming and the central-directory reader
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_xz(a);
    return reader;
}

ArchiveReader new_zip_archive_reader() {
    ArchiveReader reader(archive_read_new());
    if (reader) {
        archive_read_support_format_zip_seekable(reader.get());
    }
    return reader;
}

ArchiveReader new_archive_reader_for(bool has_zip_directory) {
    return has_zip_directory ? new_zip_archive_reader() : new_module_archive_reader();
}

} // namespace pc::archive
