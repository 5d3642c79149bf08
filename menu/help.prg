// Help: the suite's text files paged with the line reader, a search with FLOCATE, and the
// menu's own keys.
#include "wenkmenu.ch"

PROCEDURE HelpMenu(aModules)
   LOCAL aEntries := {"Keys of the menu"}, aFiles := {""}, nChoice := 1, nKey := 0, i
   IF FILE(cHome + "\SYSTEM.DOC")
      AADD(aEntries, "The WENK system")
      AADD(aFiles, cHome + "\SYSTEM.DOC")
   ENDIF
   FOR i := 1 TO LEN(aModules)
      IF FILE(aModules[i, MOD_DOC])
         AADD(aEntries, aModules[i, MOD_TITLE])
         AADD(aFiles, aModules[i, MOD_DOC])
      ENDIF
   NEXT
   DO WHILE .T.
      nChoice := ChooseEntry(aEntries, MAX(nChoice, 1), TOP_ROW + 2, 30, @nKey)
      DO CASE
      CASE nChoice == 0
         EXIT
      CASE nChoice == 1 .OR. nKey == K_F1
         KeysHelp()
      OTHERWISE
         ShowDocument(aFiles[nChoice], aEntries[nChoice])
      ENDCASE
   ENDDO
RETURN

PROCEDURE KeysHelp
   LOCAL aLines := { ;
      "Up, Down, Home, End   move in a list", ;
      "First letter          the next entry with that letter", ;
      "Enter or left button  choose", ;
      "Esc or right button   back; in the main menu, leave", ;
      "F1 or middle button   this help", ;
      "In a text: PgUp, PgDn page, F2 search, F3 search again"}
   LOCAL nTop := TOP_ROW + 3, cScreen := SAVESCREEN(nTop, 10, nTop + LEN(aLines) + 4, 72), i
   BOX(nTop, 10, nTop + LEN(aLines) + 3, 70, M_FRAME(), ENHANCED(), 1, 8)
   PRINT(nTop, 12, " Keys ", ENHANCED())
   FOR i := 1 TO LEN(aLines)
      PRINT(nTop + i + 1, 12, aLines[i], ENHANCED())
   NEXT
   WAITKEY(0)
   RESTSCREEN(nTop, 10, nTop + LEN(aLines) + 4, 72, cScreen)
RETURN

// Pages a text file: Up, Down, PgUp, PgDn, Home, End; F2 asks for a text to find (case not
// counting), F3 finds it again after the top line.
PROCEDURE ShowDocument(cFile, cTitle)
   LOCAL nHandle := FOPEN(cFile), nTop := 0, nKey, nSize, nRows, i, nFound
   PRIVATE cSearch := SPACE(30)
   IF nHandle < 0
      Refuse("The file " + cFile + " cannot be read.")
      RETURN
   ENDIF
   nSize := FSEEK(nHandle, 0, 2)
   nRows := MAXROW() - TOP_ROW - 2
   DO WHILE .T.
      ShowPage(nHandle, nTop, nRows, cTitle)
      nKey := WAITKEY(0)
      DO CASE
      CASE nKey == K_ESC
         EXIT
      CASE nKey == K_DOWN
         nTop := LinesDown(nHandle, nTop, 1, nSize)
      CASE nKey == K_PGDN
         nTop := LinesDown(nHandle, nTop, nRows, nSize)
      CASE nKey == K_UP
         nTop := LinesUp(nHandle, nTop, 1)
      CASE nKey == K_PGUP
         nTop := LinesUp(nHandle, nTop, nRows)
      CASE nKey == K_HOME
         nTop := 0
      CASE nKey == K_END
         nTop := LinesUp(nHandle, nSize, nRows)
      CASE nKey == K_F2 .OR. nKey == K_F3
         IF nKey == K_F2 .OR. EMPTY(cSearch)
            READS(MAXROW(), 10, @cSearch, ENHANCED())
         ENDIF
         nFound := -1
         IF .NOT. EMPTY(cSearch)
            FSEEK(nHandle, LinesDown(nHandle, nTop, 1, nSize), 0)
            nFound := FLOCATE(nHandle, UPPER(ALLTRIM(cSearch)), .T.)
         ENDIF
         IF nFound >= 0
            nTop := FBOL(nHandle)
         ELSE
            TONE(REFUSAL_PITCH, REFUSAL_TICKS)
         ENDIF
      ENDCASE
   ENDDO
   FCLOSE(nHandle)
RETURN

PROCEDURE ShowPage(nHandle, nTop, nRows, cTitle)
   LOCAL i
   CLS
   PRINT(0, 0, PAD(" " + cTitle, MAXCOL() + 1), ENHANCED())
   FSEEK(nHandle, nTop, 0)
   FOR i := 1 TO nRows
      PRINT(TOP_ROW + i - 1, 1, TABEXPAND(FREADLINE(nHandle, 254)), STANDARD(), MAXCOL() - 1)
   NEXT
   PRINT(MAXROW(), 0, PAD(" PgUp PgDn Home End   F2 Search   F3 Again   Esc Back", ;
                          MAXCOL() + 1), ENHANCED())
RETURN

// The start of the line nLines below the one at nFrom, but never past the last line.
FUNCTION LinesDown(nHandle, nFrom, nLines, nSize)
   LOCAL i, nNext
   FSEEK(nHandle, nFrom, 0)
   FOR i := 1 TO nLines
      nNext := FADVANCE(nHandle)
      IF nNext < 0 .OR. nNext >= nSize - 1
         EXIT
      ENDIF
      nFrom := nNext
   NEXT
RETURN nFrom

FUNCTION LinesUp(nHandle, nFrom, nLines)
   LOCAL i
   FSEEK(nHandle, nFrom, 0)
   FOR i := 1 TO nLines
      IF nFrom <= 0
         EXIT
      ENDIF
      nFrom := MAX(FREWIND(nHandle), 0)
   NEXT
RETURN nFrom
