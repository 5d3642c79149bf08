// The system screen: the machine's facts as the library reports them.
#include "wenkmenu.ch"

FUNCTION AdapterName(nCode)
   DO CASE
   CASE nCode == MONO_ADAPTER
      RETURN "Monochrome (MDA)"
   CASE nCode == 2
      RETURN "Colour graphics (CGA)"
   CASE nCode == EGA_COLOUR .OR. nCode == EGA_MONO
      RETURN "Enhanced graphics (EGA)"
   CASE nCode == VGA_COLOUR .OR. nCode == VGA_MONO
      RETURN "Video graphics array (VGA)"
   CASE nCode == 11 .OR. nCode == 12
      RETURN "Multi-colour graphics array (MCGA)"
   ENDCASE
RETURN "Unknown (" + LTRIM(STR(nCode)) + ")"

PROCEDURE SystemScreen
   LOCAL aLines := {}, cDrives := DRIVESTR(), cLetter, nTop := TOP_ROW, i, cScreen
   AADD(aLines, "DOS version        " + LTRIM(STR(DOSVERS(), 5, 2)))
   AADD(aLines, "Processor          " + LTRIM(STR(CPUTYPE())))
   AADD(aLines, "Conventional memory" + STR(DOSMEM(), 6) + " KB")
   AADD(aLines, "Extended memory    " + STR(EXTMEM(), 6) + " KB")
   AADD(aLines, "Expanded memory    " + STR(EXPMEM(), 6) + " KB")
   AADD(aLines, "Adapter            " + AdapterName(MONTYPE()) + ", " + ;
                LTRIM(STR(MAXROW() + 1)) + " rows")
   AADD(aLines, "Mouse              " + IIF(M_ROW() >= 0, "present", "none"))
   FOR i := 1 TO LEN(cDrives)
      cLetter := SUBSTR(cDrives, i, 1) + ":"
      IF cLetter $ "A:B:"
         AADD(aLines, "Drive " + cLetter + "          diskette drive")
      ELSEIF ISDRIVE(cLetter)
         AADD(aLines, "Drive " + cLetter + "          " + STR(DISKSIZE(cLetter), 11) + ;
                      " bytes, " + STR(DISKSPACE(cLetter), 11) + " free")
      ENDIF
   NEXT
   cScreen := SAVESCREEN(nTop, 6, nTop + LEN(aLines) + 3, 76)
   BOX(nTop, 6, nTop + LEN(aLines) + 2, 74, M_FRAME(), STANDARD(), 1, 8)
   PRINT(nTop, 8, " System ", ENHANCED())
   FOR i := 1 TO LEN(aLines)
      PRINT(nTop + i, 8, aLines[i])
   NEXT
   PRINT(nTop + LEN(aLines) + 1, 8, "Press a key")
   WAITKEY(0)
   RESTSCREEN(nTop, 6, nTop + LEN(aLines) + 3, 76, cScreen)
RETURN
