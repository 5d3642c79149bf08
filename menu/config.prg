// The configuration: colours, screen rows, font, printer, company details and the password,
// kept in the menu's folder as a memory file (__MSAVE, SAVE TO's call) and read at start
// (__MRESTORE, RESTORE FROM's).
#include "wenkmenu.ch"

PROCEDURE ConfigDefaults
   PUBLIC cfgColour := IIF(MONTYPE() == MONO_ADAPTER, "W/N,N/W", "W+/B,N/W")
   PUBLIC cfgRows := 25
   PUBLIC cfgFont := ""
   PUBLIC cfgPort := "LPT1"
   PUBLIC cfgName := SPACE(40)
   PUBLIC cfgAddr1 := SPACE(40)
   PUBLIC cfgAddr2 := SPACE(40)
   PUBLIC cfgPhone := SPACE(20)
   PUBLIC cfgPass := ""
RETURN

FUNCTION ConfigPath()
RETURN cHome + "\" + CONFIG_FILE

// A missing file is the defaults; a damaged one too, said once.
PROCEDURE LoadConfig
   LOCAL bError, lRead := .T.
   IF .NOT. FILE(ConfigPath())
      RETURN
   ENDIF
   bError := ERRORBLOCK({|e| BREAK(e)})
   BEGIN SEQUENCE
      __MRESTORE(ConfigPath(), .T.)
   RECOVER
      lRead := .F.
   END SEQUENCE
   ERRORBLOCK(bError)
   IF .NOT. (lRead .AND. ConfigIsWhole())
      ConfigDefaults()
      MessageBox("The configuration " + ConfigPath() + " is damaged: defaults are used.")
   ENDIF
RETURN

FUNCTION ConfigIsWhole()
RETURN VALTYPE(cfgColour) == "C" .AND. VALTYPE(cfgRows) == "N" .AND. ;
       VALTYPE(cfgFont) == "C" .AND. VALTYPE(cfgPort) == "C" .AND. ;
       VALTYPE(cfgName) == "C" .AND. VALTYPE(cfgAddr1) == "C" .AND. ;
       VALTYPE(cfgAddr2) == "C" .AND. VALTYPE(cfgPhone) == "C" .AND. VALTYPE(cfgPass) == "C"

PROCEDURE SaveConfig
   __MSAVE(ConfigPath(), "cfg*", .T.)
RETURN

// The screen as configured: rows, colours, font, mouse and clock.
PROCEDURE ApplyConfig
   SETMODE(cfgRows)
   SETCOLOR(cfgColour)
   IF .NOT. EMPTY(cfgFont)
      &(cfgFont + "()")
   ENDIF
   M_SET_ON()
   CLOCK24(0, 72, ENHANCED())
RETURN

PROCEDURE ConfigMenu
   LOCAL nChoice := 1, nKey := 0
   LOCAL aEntries := {"Colours", "Screen rows", "Font", "Printer", "Company details", ;
                      "Password"}
   DO WHILE .T.
      nChoice := ChooseEntry(aEntries, MAX(nChoice, 1), TOP_ROW + 2, 30, @nKey)
      DO CASE
      CASE nKey == K_F1
         KeysHelp()
      CASE nChoice == 0
         EXIT
      CASE nChoice == 1
         ColourScreen()
      CASE nChoice == 2
         RowsScreen()
      CASE nChoice == 3
         FontScreen()
      CASE nChoice == 4
         PrinterScreen()
      CASE nChoice == 5
         CompanyScreen()
      OTHERWISE
         PasswordScreen()
      ENDCASE
   ENDDO
RETURN

// The standard and enhanced pairs; a monochrome adapter is offered the monochrome sets only.
PROCEDURE ColourScreen
   LOCAL aNames, aSets, nChoice, nKey := 0
   IF MONTYPE() == MONO_ADAPTER .OR. MONTYPE() == EGA_MONO .OR. MONTYPE() == VGA_MONO
      aNames := {"Monochrome", "Monochrome bright", "Monochrome reverse"}
      aSets := {"W/N,N/W", "W+/N,N/W", "N/W,W/N"}
   ELSE
      aNames := {"White on blue", "Yellow on blue", "Black on cyan", "White on black", ;
                 "Black on white", "Green on black"}
      aSets := {"W+/B,N/W", "GR+/B,W+/R", "N/BG,W+/B", "W/N,N/W", "N/W,W+/B", "G+/N,N/G"}
   ENDIF
   nChoice := MAX(ASCAN(aSets, cfgColour), 1)
   nChoice := ChooseEntry(aNames, nChoice, TOP_ROW + 3, 40, @nKey)
   IF nChoice > 0
      cfgColour := aSets[nChoice]
      SETCOLOR(cfgColour)
      SaveConfig()
   ENDIF
RETURN

// 25 rows everywhere, 43 on an EGA or VGA, 50 on a VGA.
PROCEDURE RowsScreen
   LOCAL aRows := {25, 43, 50}, nChoice, nKey := 0, nAdapter := MONTYPE()
   nChoice := ChooseEntry({"25 rows", "43 rows", "50 rows"}, MAX(ASCAN(aRows, cfgRows), 1), ;
                          TOP_ROW + 3, 40, @nKey)
   IF nChoice == 0
      RETURN
   ENDIF
   IF (aRows[nChoice] == 43 .AND. nAdapter < EGA_COLOUR) .OR. ;
      (aRows[nChoice] == 50 .AND. nAdapter != VGA_COLOUR .AND. nAdapter != VGA_MONO)
      Refuse("This adapter cannot show " + LTRIM(STR(aRows[nChoice])) + " rows.")
      RETURN
   ENDIF
   cfgRows := aRows[nChoice]
   SaveConfig()
   ApplyConfig()
RETURN

FUNCTION FontNames()
RETURN {"FLBROADWAY", "FLAVANTGRD", "FLBAUHAUS", "FLBODONI", "FLSCRIPT1", "FLSCRIPT2", ;
        "FLCALLIGRA", "FLGARAMOND", "FLLEGEND", "FLPERCY", "FLROMANY", "FLCOMPUTER", ;
        "FLOLDENG", "FLITALIC1", "FLITALIC2", "FLPARKAVE", "FLDIGITAL"}

// A font is tried with a sample line before it is kept; the library refuses below EGA.
PROCEDURE FontScreen
   LOCAL aFonts := FontNames(), aEntries := {"Standard font"}, nChoice, nKey := 0
   LOCAL cScreen
   AEVAL(aFonts, {|c| AADD(aEntries, c)})
   nChoice := ChooseEntry(aEntries, ASCAN(aFonts, cfgFont) + 1, TOP_ROW, 40, @nKey)
   IF nChoice == 0
      RETURN
   ENDIF
   IF nChoice == 1
      FLRESET()
      cfgFont := ""
      SaveConfig()
      RETURN
   ENDIF
   IF .NOT. &(aFonts[nChoice - 1] + "()")
      Refuse("Screen fonts need an EGA or VGA adapter.")
      RETURN
   ENDIF
   cScreen := SAVESCREEN(MAXROW() - 4, 0, MAXROW() - 2, MAXCOL())
   BOX(MAXROW() - 4, 10, MAXROW() - 2, 70, M_FRAME(), STANDARD())
   PRINT(MAXROW() - 3, 13, SAMPLE_LINE)
   IF AskYesNo("Keep this font? (Y/N)")
      cfgFont := aFonts[nChoice - 1]
      SaveConfig()
   ELSE
      FLRESET()
      IF .NOT. EMPTY(cfgFont)
         &(cfgFont + "()")
      ENDIF
   ENDIF
   RESTSCREEN(MAXROW() - 4, 0, MAXROW() - 2, MAXCOL(), cScreen)
RETURN

// LPT1 to LPT3 and COM1, COM2, each taken only where the port is there; a test page goes to it.
PROCEDURE PrinterScreen
   LOCAL aPorts := {"LPT1", "LPT2", "LPT3", "COM1", "COM2"}, nChoice, nKey := 0, lThere
   nChoice := ChooseEntry(aPorts, MAX(ASCAN(aPorts, cfgPort), 1), TOP_ROW + 3, 40, @nKey)
   IF nChoice == 0
      RETURN
   ENDIF
   lThere := IIF(nChoice <= 3, ISLPT(nChoice), ISCOM(nChoice - 3))
   IF .NOT. lThere
      Refuse("There is no port " + aPorts[nChoice] + " in this machine.")
      RETURN
   ENDIF
   cfgPort := aPorts[nChoice]
   SaveConfig()
   IF AskYesNo("Print a test page on " + cfgPort + "? (Y/N)")
      TestPage()
   ENDIF
RETURN

PROCEDURE TestPage
   SET PRINTER TO (cfgPort)
   SET CONSOLE OFF
   SET PRINTER ON
   ? "WENK test page"
   ? ALLTRIM(cfgName)
   ? SAMPLE_LINE
   EJECT
   SET PRINTER OFF
   SET CONSOLE ON
   SET PRINTER TO
RETURN

// Name, two address lines and telephone, each edited with READS; Up and Down move between
// them, Ctrl-W or Enter on the last keeps them, Esc leaves them as they were.
PROCEDURE CompanyScreen
   PRIVATE cName := cfgName, cAddr1 := cfgAddr1, cAddr2 := cfgAddr2, cPhone := cfgPhone
   LOCAL aLabels := {"Name", "Address", "", "Telephone"}, nField := 1, nKey, i
   LOCAL nTop := TOP_ROW + 3, cScreen := SAVESCREEN(nTop, 8, nTop + 7, 72)
   BOX(nTop, 8, nTop + 6, 70, M_FRAME(), STANDARD(), 1, 8)
   FOR i := 1 TO 4
      PRINT(nTop + i, 10, aLabels[i])
   NEXT
   PRINT(nTop + 1, 22, cName)
   PRINT(nTop + 2, 22, cAddr1)
   PRINT(nTop + 3, 22, cAddr2)
   PRINT(nTop + 4, 22, cPhone)
   DO WHILE .T.
      DO CASE
      CASE nField == 1
         nKey := READS(nTop + 1, 22, @cName, ENHANCED())
      CASE nField == 2
         nKey := READS(nTop + 2, 22, @cAddr1, ENHANCED())
      CASE nField == 3
         nKey := READS(nTop + 3, 22, @cAddr2, ENHANCED())
      OTHERWISE
         nKey := READS(nTop + 4, 22, @cPhone, ENHANCED(), "ValidPhone(cPhone)")
      ENDCASE
      DO CASE
      CASE nKey == K_ESC
         EXIT
      CASE nKey == K_UP
         nField := MAX(nField - 1, 1)
      CASE nKey == K_CTRL_W .OR. (nKey == K_ENTER .AND. nField == 4)
         cfgName := cName
         cfgAddr1 := cAddr1
         cfgAddr2 := cAddr2
         cfgPhone := cPhone
         SaveConfig()
         EXIT
      OTHERWISE
         nField := MIN(nField + 1, 4)
      ENDCASE
   ENDDO
   RESTSCREEN(nTop, 8, nTop + 7, 72, cScreen)
RETURN

// A telephone number holds digits, blanks and the signs of a dialled number only.
FUNCTION ValidPhone(cText)
   LOCAL i
   FOR i := 1 TO LEN(cText)
      IF .NOT. SUBSTR(cText, i, 1) $ "0123456789 +-()/"
         TONE(REFUSAL_PITCH, 1)
         RETURN .F.
      ENDIF
   NEXT
RETURN .T.
