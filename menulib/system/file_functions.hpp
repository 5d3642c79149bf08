#pragma once
// The DOS file functions: FOPEN, FCREATE, FCLOSE, FREAD, FREADSTR, FWRITE, FSEEK, FTELL and
// FERROR, each a thin layer over one handle call of interrupt 21h. They keep no table of open
// files: a handle is whatever DOS gave out.
#include "guest/dos_calls.hpp"
#include "menulib/system/error_recorder.hpp"
#include "runtime/extend.hpp"
#include "runtime/symbol_table.hpp"

namespace menulib {

class FileFunctions {
  public:
    FileFunctions(guest::Processor& cpu, ErrorRecorder& errors) : dos_(cpu), errors_(errors) {}

    void bind(runtime::SymbolTable& symbols);

    void fopen(runtime::CallContext& call);
    void fcreate(runtime::CallContext& call);
    void fclose(runtime::CallContext& call);
    void fread(runtime::CallContext& call);
    void freadstr(runtime::CallContext& call);
    void fwrite(runtime::CallContext& call);
    void fseek(runtime::CallContext& call);
    void ftell(runtime::CallContext& call);
    void ferror(runtime::CallContext& call);

  private:
    // The handle, or -1 with the error recorded.
    void return_handle(runtime::CallContext& call, const guest::DosResult& result);
    void return_position(runtime::CallContext& call, const guest::SeekResult& result);

    guest::Dos dos_;
    ErrorRecorder& errors_;
};

} // namespace menulib
