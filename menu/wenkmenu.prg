// WENKMENU: the menu of the installed WENK modules. Start-up, the main menu and the shared
// pop-ups (message box, question, list chooser).
#include "wenkmenu.ch"

PROCEDURE Main
   PUBLIC cHome := CURDIR()
   PUBLIC cDrive := LEFT(cHome, 2)
   ConfigDefaults()
   LoadConfig()
   ApplyConfig()
   MainMenu()
   UNCLOCK24()
   M_SET_OFF()
   SETCOLOR("W/N")
   CLS
   QUIT
RETURN

// The main menu: the installed modules, then the menu's own screens.
PROCEDURE MainMenu
   LOCAL aModules, aEntries, nChoice := 1, nKey, nLast
   DO WHILE .T.
      aModules := InstalledModules()
      aEntries := {}
      AEVAL(aModules, {|a| AADD(aEntries, a[MOD_TITLE])})
      AADD(aEntries, "Configuration")
      AADD(aEntries, "Database utilities")
      AADD(aEntries, "Help")
      AADD(aEntries, "System information")
      DrawMainScreen(LEN(aModules) == 0)
      nLast := LEN(aEntries)
      nKey := 0
      nChoice := ChooseEntry(aEntries, MIN(nChoice, nLast), TOP_ROW + 1, 20, @nKey)
      DO CASE
      CASE nKey == K_F1
         KeysHelp()
      CASE nChoice == 0
         IF AskYesNo("Leave the menu? (Y/N)")
            EXIT
         ENDIF
         nChoice := 1
      CASE nChoice <= LEN(aModules)
         StartModule(aModules[nChoice])
      CASE nChoice == nLast - 3
         IF AskPassword()
            ConfigMenu()
         ENDIF
      CASE nChoice == nLast - 2
         IF AskPassword()
            UtilityMenu(aModules)
         ENDIF
      CASE nChoice == nLast - 1
         HelpMenu(aModules)
      OTHERWISE
         SystemScreen()
      ENDCASE
   ENDDO
RETURN

// The frame, the title line with the company's name and the clock, the line of keys.
PROCEDURE DrawMainScreen(lNone)
   LOCAL cTitle := IIF(EMPTY(cfgName), "WENK Business Suite", ALLTRIM(cfgName))
   CLS
   M_TITLE(cTitle)
   BOX(1, 0, MAXROW() - 1, MAXCOL(), M_FRAME(), STANDARD())
   PRINT(0, 0, PAD(" " + M_TITLE(), MAXCOL() + 1), ENHANCED())
   CLOCK24(0, 72, ENHANCED())
   PRINT(KEY_ROW, 0, PAD(" Enter Start   F1 Help   Esc Leave", MAXCOL() + 1), ENHANCED())
   IF lNone
      PRINT(MAXROW() - 4, 4, "No module is installed: run SETUP from the suite's first disk.")
   ENDIF
RETURN

// A message in a box with a shadow; any key closes it.
PROCEDURE MessageBox(cText)
   LOCAL nWidth := MAX(LEN(cText), 20) + 4
   LOCAL nLeft := INT((MAXCOL() + 1 - nWidth) / 2), nTop := INT(MAXROW() / 2) - 2
   LOCAL cScreen := SAVESCREEN(nTop, nLeft, nTop + 4, nLeft + nWidth + 1)
   BOX(nTop, nLeft, nTop + 3, nLeft + nWidth - 1, M_FRAME(), ENHANCED(), 1, 8)
   PRINT(nTop + 1, nLeft + 2, cText, ENHANCED())
   PRINT(nTop + 2, nLeft + 2, "Press a key", ENHANCED())
   WAITKEY(0)
   RESTSCREEN(nTop, nLeft, nTop + 4, nLeft + nWidth + 1, cScreen)
RETURN

// A refusal: a low tone and the reason.
PROCEDURE Refuse(cText)
   TONE(REFUSAL_PITCH, REFUSAL_TICKS)
   MessageBox(cText)
RETURN

// A question answered with Y or N; Esc is N.
FUNCTION AskYesNo(cQuestion)
   LOCAL nWidth := LEN(cQuestion) + 4
   LOCAL nLeft := INT((MAXCOL() + 1 - nWidth) / 2), nTop := INT(MAXROW() / 2) - 1
   LOCAL cScreen := SAVESCREEN(nTop, nLeft, nTop + 3, nLeft + nWidth + 1), nKey
   BOX(nTop, nLeft, nTop + 2, nLeft + nWidth - 1, M_FRAME(), ENHANCED(), 1, 8)
   PRINT(nTop + 1, nLeft + 2, cQuestion, ENHANCED())
   DO WHILE .T.
      nKey := WAITKEY(0)
      IF UPPER(CHR(nKey)) $ "YN" .OR. nKey == K_ESC
         EXIT
      ENDIF
      TONE(REFUSAL_PITCH, 1)
   ENDDO
   RESTSCREEN(nTop, nLeft, nTop + 3, nLeft + nWidth + 1, cScreen)
RETURN UPPER(CHR(nKey)) == "Y"

// A list in a box from (nTop, nLeft): arrows, Home, End, the first letter, Enter or a mouse
// click choose; Esc gives 0. The key that ended the choice is left in nKey (F1 ends it too).
FUNCTION ChooseEntry(aEntries, nChoice, nTop, nLeft, nKey)
   LOCAL nWidth := 0, nCount := LEN(aEntries), nFound, i
   LOCAL aTop := {}, aLeft := {}, aBottom := {}, aRight := {}, nBottom, cScreen
   AEVAL(aEntries, {|c| nWidth := MAX(nWidth, LEN(c))})
   nWidth += 4
   nBottom := nTop + nCount + 1
   cScreen := SAVESCREEN(nTop, nLeft, nBottom + 1, nLeft + nWidth + 1)
   BOX(nTop, nLeft, nBottom, nLeft + nWidth - 1, M_FRAME(), STANDARD(), 1, 8)
   FOR i := 1 TO nCount
      AADD(aTop, nTop + i)
      AADD(aLeft, nLeft + 1)
      AADD(aBottom, nTop + i)
      AADD(aRight, nLeft + nWidth - 2)
   NEXT
   M_SET_ON()
   DO WHILE .T.
      FOR i := 1 TO nCount
         PRINT(nTop + i, nLeft + 1, PAD(" " + aEntries[i], nWidth - 2), ;
               IIF(i == nChoice, ENHANCED(), STANDARD()))
      NEXT
      nKey := WAITKEY(0)
      DO CASE
      CASE nKey == K_UP
         nChoice := IIF(nChoice == 1, nCount, nChoice - 1)
      CASE nKey == K_DOWN
         nChoice := IIF(nChoice == nCount, 1, nChoice + 1)
      CASE nKey == K_HOME
         nChoice := 1
      CASE nKey == K_END
         nChoice := nCount
      CASE nKey == K_ENTER
         // A click is an Enter from the mouse: the entry under the pointer, if any.
         nFound := M_AREGION(aTop, aLeft, aBottom, aRight)
         IF nFound > 0
            nChoice := nFound
         ENDIF
         EXIT
      CASE nKey == K_ESC
         nChoice := 0
         EXIT
      CASE nKey == K_F1
         EXIT
      CASE nKey > 32 .AND. nKey < 256
         nFound := NextByLetter(aEntries, nChoice, UPPER(CHR(nKey)))
         IF nFound == 0
            TONE(REFUSAL_PITCH, 1)
         ELSE
            nChoice := nFound
         ENDIF
      ENDCASE
   ENDDO
   RESTSCREEN(nTop, nLeft, nBottom + 1, nLeft + nWidth + 1, cScreen)
RETURN nChoice

// The next entry after nFrom whose first letter is cLetter, round the list; 0 when none.
FUNCTION NextByLetter(aEntries, nFrom, cLetter)
   LOCAL nCount := LEN(aEntries), i, nAt
   FOR i := 1 TO nCount
      nAt := (nFrom + i - 1) % nCount + 1
      IF UPPER(LEFT(aEntries[nAt], 1)) == cLetter
         RETURN nAt
      ENDIF
   NEXT
RETURN 0
