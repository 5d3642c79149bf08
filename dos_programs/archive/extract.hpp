#pragma once
// Unpacking of the suite's module archives.
//
// A module archive is a self-extracting archive program: a small MZ DOS-program stub followed by
// a ZIP, LHA/LZH, RAR or other archive that libarchive reads (or such an archive without a
// stub). Run on the emulated PC it unpacks itself into the current folder of the current DOS
// drive. Everything here works on the host; the DOS side (files made through int 21h, the
// console) is reached only through an ExtractionSink.
//
// What extract() guarantees to the sink:
// - every path it hands over is relative, upper case, made of 8.3 components joined by '\', at
//   most max_dos_path_length characters, and holds neither "." nor ".." components, drive
//   letters nor DOS device names (see dos_name.hpp for the exact mapping and the length);
// - a file is written only for a regular-file entry whose data unpacked completely and
//   matched its declared size; a file whose data fail part-way is discarded, so no partial
//   file stays behind; links, devices and other special entries are refused;
// - every entry that is not extracted is reported through say() with its name and the reason;
// - it returns for every input (nothing is thrown at the caller) and never writes more than
//   max_entry_size bytes for one entry.
//
// ZIP entries that libarchive cannot decompress (PKZIP 1.x shrink and implode, deflate64) are
// unpacked by Info-ZIP's unzip: all of them in one run where they can be checked by their
// CRC-32 (unzip_batch.hpp), otherwise one run per entry (unzip_entry.hpp). Entries that neither
// reads (reduce) are reported and leave no file.
//
// A file's data are read before the file is made, so that an entry whose data cannot be
// unpacked at all leaves an existing file of that name alone; one that fails part-way has
// already replaced it.

#include "dos_programs/archive/host_seam.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

namespace pc::archive {

// Largest entry that is unpacked, by declared size or by the bytes it actually yields.
inline constexpr std::uint64_t max_entry_size = 64ull * 1024 * 1024;
// Largest number of bytes one archive may write in all.
inline constexpr std::uint64_t max_archive_output = 1024ull * 1024 * 1024;
// Largest number of entries looked at in one archive; the rest are reported and left.
inline constexpr unsigned max_entries = 65535;

// A file date and time as a DOS directory entry holds them, in local time.
// date: bits 15-9 year - 1980, 8-5 month, 4-0 day; time: bits 15-11 hours, 10-5 minutes,
// 4-0 seconds / 2. Both 0 when the archive gives no time (the sink then keeps its own).
struct DosTimestamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    friend bool operator==(const DosTimestamp&, const DosTimestamp&) = default;
};

// One file being written. The extractor calls write() any number of times and then exactly one
// of close() or discard(); after a close() that fails it calls discard() as well.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Appends the bytes (at most 64 KiB a call). false: the disk is full or the write failed.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Finishes the file, setting its date and time when they are not 0. false: it failed.
    virtual bool close() = 0;
    // Deletes the partly written file.
    virtual void discard() = 0;
};

// The DOS side of an extraction: the console and the current folder of the current drive.
// Paths are relative to that folder, like "SUB\\FILE.TXT".
class ExtractionSink {
  public:
    virtual ~ExtractionSink() = default;
    // Shows one line of console output (no line end in the text).
    virtual void say(std::string_view line) = 0;
    // The unpacking has read this many bytes of the archive so far.
    virtual void archive_read(std::uint64_t bytes) { (void)bytes; }
    // Shows the line of a file that could not be written; a sink may also keep it elsewhere.
    virtual void report_failure(std::string_view line) { say(line); }
    // Whether a file or folder of that name exists.
    virtual bool exists(std::string_view dos_path) = 0;
    // Makes one folder whose parent exists. false: it could not be made.
    virtual bool make_folder(std::string_view dos_path) = 0;
    // Shows the prompt exactly as given (it ends in "? ", no line end), waits for one key and
    // returns it; the sink ends the line once the key is read. The extractor takes 'Y' or 'y'
    // as yes, 'A' or 'a' as yes to all, 'N', 'n' or Esc (1Bh) as no, and asks again after any
    // other key; '\0' means no key can come (end of input) and counts as no.
    virtual char ask_overwrite(std::string_view prompt) = 0;
    // Creates (or truncates) a file and opens it for writing, with the date and time that
    // close() is to give it. nullptr: it could not be made; the sink has said why through say().
    virtual std::unique_ptr<OutputFile> create(std::string_view dos_path, DosTimestamp time) = 0;
};

// What to do with a file that exists already.
enum class Overwrite {
    ask,    // ask for each one (the archive program run without an option)
    always, // replace it (the option "-O")
};

struct ExtractResult {
    bool opened = false;   // the file was read as an archive
    bool complete = false; // every entry of the archive was looked at (no fatal damage)
    unsigned files = 0;    // files written
    unsigned folders = 0;  // folders made
    unsigned kept = 0;     // existing files left alone because the answer was no
    unsigned failed = 0;   // entries refused, skipped or not unpacked, each reported by say()
};

// Unpacks the archive held in the host file into the sink. Prints a line per entry:
//   "  Extracting: SUB\FILE.TXT"        a file being written
//   "    Creating: SUB"                 a folder made
//   "     Keeping: FILE.TXT"            an existing file that the answer said to keep
//   "     Skipped: FILE.TXT (reason)"   an entry whose DOS name an earlier entry took
//   "     Refused: name (reason)"       an entry that must not be unpacked (name as stored)
//   "      Failed: FILE.TXT (reason)"   an entry whose data could not be unpacked
// and "Cannot unpack the archive: ..." or "Archive damaged: ..." when the archive as a whole
// cannot be read on. With Overwrite::ask an existing file gives the prompt
// "FILE.TXT exists. Overwrite (Y/N/A)? ".
ExtractResult extract(const HostArchiveFile& host_archive_file, ExtractionSink& sink,
                      Overwrite overwrite);

// Whether the bytes of a program file are a module archive: an archive that extract() can
// open and that holds at least one entry, with or without an MZ stub in front.
bool is_module_archive(std::span<const std::uint8_t> program_file);

/// Whether the file holds the signature of an archive format a module archive is made of
/// (ZIP's local header or end record, LHA's method, RAR's marker), wherever it stands: what
/// is_module_archive refuses but this finds is a damaged archive.
bool holds_archive_signature(std::span<const std::uint8_t> program_file);

} // namespace pc::archive
