// The password: asked before the configuration and the utilities, kept only as a salted slow
// hash (PASSHASH), set, changed and cleared in the configuration.
#include "wenkmenu.ch"

// True when no password is set or it is typed right within three tries.
FUNCTION AskPassword()
   LOCAL nTry
   IF EMPTY(cfgPass)
      RETURN .T.
   ENDIF
   FOR nTry := 1 TO PASSWORD_TRIES
      IF PASSCHECK(SecretEntry("Password"), cfgPass)
         RETURN .T.
      ENDIF
      Refuse("Wrong password.")
   NEXT
RETURN .F.

// Reads a text without showing it: each character typed is shown as a *.
FUNCTION SecretEntry(cPrompt)
   LOCAL cText := "", nKey, nTop := INT(MAXROW() / 2) - 1, nLeft := 20
   LOCAL cScreen := SAVESCREEN(nTop, nLeft, nTop + 3, nLeft + 41)
   BOX(nTop, nLeft, nTop + 2, nLeft + 39, M_FRAME(), ENHANCED(), 1, 8)
   PRINT(nTop + 1, nLeft + 2, cPrompt + ":", ENHANCED())
   DO WHILE .T.
      PRINT(nTop + 1, nLeft + 4 + LEN(cPrompt), PAD(REPLICATE("*", LEN(cText)), 24), ENHANCED())
      nKey := WAITKEY(0)
      DO CASE
      CASE nKey == K_ENTER .OR. nKey == K_ESC
         EXIT
      CASE nKey == K_BS
         cText := LEFT(cText, MAX(LEN(cText) - 1, 0))
      CASE nKey >= 32 .AND. nKey < 256 .AND. LEN(cText) < 24
         cText += CHR(nKey)
      ENDCASE
   ENDDO
   RESTSCREEN(nTop, nLeft, nTop + 3, nLeft + 41, cScreen)
RETURN IIF(nKey == K_ESC, "", cText)

PROCEDURE PasswordScreen
   LOCAL nKey := 0, nChoice, cFirst
   nChoice := ChooseEntry({"Set or change the password", "Clear the password"}, 1, ;
                          TOP_ROW + 3, 40, @nKey)
   DO CASE
   CASE nChoice == 1
      cFirst := SecretEntry("New password")
      IF EMPTY(cFirst)
         RETURN
      ENDIF
      IF .NOT. (cFirst == SecretEntry("Once more"))
         Refuse("The two passwords differ: nothing changed.")
         RETURN
      ENDIF
      cfgPass := PASSHASH(cFirst)
      SaveConfig()
      MessageBox("The password is set.")
   CASE nChoice == 2
      cfgPass := ""
      SaveConfig()
      MessageBox("The password is cleared.")
   ENDCASE
RETURN
