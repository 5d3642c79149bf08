#pragma once
// The commands of forms, files, memory files and dates, lowered to the run time's routines
// (builtins_forms.cpp, builtins_files.cpp, builtins_dates.cpp). They come before the language's own
// commands, so that `@ r, c GET` is not taken for `@ r, c` and `CLEAR GETS` not for `CLEAR`. A
// variable a command edits is reached through an access block: {|set, value| IIF(set, v := value,
// v)}.
#include "runtime/commands.hpp"

namespace runtime {

inline constexpr CommandForm form_commands[] = {
    {"@ <row>, <col> SAY <say> [PICTURE <saypicture>] [COLOR <saycolour:text>] GET <target:var> "
     "[PICTURE <picture>] [COLOR <colour:text>] [WHEN <when>] [VALID <valid>] "
     "[RANGE <low>, <high>]",
     "DEVPOS(<row>, <col>); __SAY(<say>, <saypicture>, <saycolour>); "
     "__GET(ROW(), COL() + 1, {|__GETSET, __GETVAL| IIF(__GETSET, <target> := __GETVAL, "
     "<target>)}, <picture>, <colour>, {|| <when>}, {|| <valid>}, <low>, <high>)"},
    {"@ <row>, <col> GET <target:var> [PICTURE <picture>] [COLOR <colour:text>] [WHEN <when>] "
     "[VALID <valid>] [RANGE <low>, <high>]",
     "__GET(<row>, <col>, {|__GETSET, __GETVAL| IIF(__GETSET, <target> := __GETVAL, "
     "<target>)}, <picture>, <colour>, {|| <when>}, {|| <valid>}, <low>, <high>)"},
    {"@ <row>, <col> PROMPT <text> [MESSAGE <message>]",
     "__ATPROMPT(<row>, <col>, <text>, <message>)"},
    {"MENU TO <target:var>",
     "__MENUTO({|__GETSET, __GETVAL| IIF(__GETSET, <target> := __GETVAL, <target>)})"},
    {"READ SAVE", "__READ(.T.)"},
    {"READ", "__READ()"},
    {"CLEAR GETS", "__CLEARGETS()"},
    {"SAVE ALL LIKE <skeleton:text> TO <file:text>", "__MSAVE(<file>, <skeleton>, .T.)"},
    {"SAVE ALL EXCEPT <skeleton:text> TO <file:text>", "__MSAVE(<file>, <skeleton>, .F.)"},
    {"SAVE TO <file:text> ALL LIKE <skeleton:text>", "__MSAVE(<file>, <skeleton>, .T.)"},
    {"SAVE TO <file:text> ALL EXCEPT <skeleton:text>", "__MSAVE(<file>, <skeleton>, .F.)"},
    {"SAVE ALL TO <file:text>", "__MSAVE(<file>, '*', .T.)"},
    {"SAVE TO <file:text> [ALL <all:flag>]", "__MSAVE(<file>, '*', .T.)"},
    {"RESTORE FROM <file:text> [ADDITIVE <additive:flag>]", "__MRESTORE(<file>, <additive>)"},
    {"ERASE <file:text>", "FERASE(<file>)"},
    {"DELETE FILE <file:text>", "FERASE(<file>)"},
    {"RENAME <from:text> TO <to:text>", "FRENAME(<from>, <to>)"},
    {"COPY FILE <from:text> TO <to:text>", "__COPYFILE(<from>, <to>)"},
    {"RUN <command:text>", "__RUN(<command>)"},
    {"! <command:text>", "__RUN(<command>)"},
    {"SET CENTURY <on:switch>", "__SETCENTURY(<on>)"},
    {"SET DATE FORMAT [TO] <format>", "SET(4, <format>)"},
    {"SET DATE [TO] <style:name>", "__SETDATE(<style>)"},
};

} // namespace runtime
